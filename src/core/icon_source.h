// Icons as source code for the programs that draw them: a C header, a Pascal typed constant
// or assembler `db` lines, each holding the image block byte for byte as the .ICN file does,
// with its width, height and size (imagesize) as constants, and with a transparent colour
// also the mask and the sprite (core::masked_icon). One file may hold many icons: a sheet's.
//
// Names become identifiers in upper case: letters and digits kept, any other run of bytes one
// '_', "ICON_" before a leading digit, at most 24 letters so that every name made from them
// (NAME_SPRITE the longest) stays within the 31 that the old compilers and assemblers tell
// apart. A name that the language or a graphics program already has (END, AX, RED) gets
// "_ICON" after it, and a name that would clash with one made before gets "_2", "_3", ...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class SourceLanguage { c, pascal, assembler };

// "c", "pascal" or "asm", as --lang takes them.
std::optional<SourceLanguage> language_named(std::string_view word);
// The language that a file's name calls for: .c, .h (and .cc, .cpp, .hpp, .hh) C; .pas and
// .pp Pascal; .asm, .s and .nasm assembler; any other name C. Nothing for .inc, which Pascal
// and assembler both use.
std::optional<SourceLanguage> language_of_file(std::string_view path);
// "C", "Pascal", "assembler".
const char* language_name(SourceLanguage language);

struct SourceFile {
  SourceLanguage language = SourceLanguage::c;
  std::string file_name;           // the source's own name: its first line, and a C header's guard
  std::string made_from;           // what its icons were cut from or read from, for its first line
  std::optional<int> transparent;  // the colour K of a mask and a sprite for each icon
};

// The text of a source file, made a piece at a time so that a sheet of any length holds one
// block in memory: begin(), then icon(i, ...) for each name in order, then end().
class IconSource {
 public:
  // `names`: what each icon is called (its file's name without the extension, or its sheet
  // line's name), in the order in which they come.
  IconSource(SourceFile file, const std::vector<std::string>& names);

  // The identifier of icon i (its array, its typed constant, its label).
  [[nodiscard]] const std::string& identifier(std::size_t i) const { return identifiers_[i]; }

  // The comment that says what the file holds and how to draw it; a C header's guard.
  [[nodiscard]] std::string begin() const;
  // Icon i: a comment naming `from` (where it came from), its constants, and its array, with
  // the mask and sprite arrays after it where there is a transparent colour. Nothing when
  // `block` is not an image block that core::parse_icon takes.
  [[nodiscard]] std::string icon(std::size_t i, std::string_view from,
                                 const std::string& block) const;
  [[nodiscard]] std::string end() const;

 private:
  SourceFile file_;
  std::vector<std::string> identifiers_;
  std::string guard_;
};

// The whole source file of one icon, called `name`, from `from`.
std::string icon_source(const SourceFile& file, const std::string& name, std::string_view from,
                        const std::string& block);

}  // namespace core
