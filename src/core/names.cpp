#include "core/names.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "pc/font8x14.h"
#include "tool/main/glyphcut.h"

namespace core {
namespace {

// The next character of UTF-8 text, or nothing at a malformed sequence.
std::optional<char32_t> next_character(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC2 ? 2
                                            : 0;
  if (length == 0 || length > text.size() || lead > 0xF4) return std::nullopt;
  char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return c;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string file_name(const std::string& program_bytes, const char* extension,
                      const pc::DosFiles& files) {
  std::vector<char> name(glyphcut::kFileNameSize);
  if (!glyphcut::make_file_name(name, program_bytes.c_str(), extension)) return "";
  return files.resolve(name.data());
}

}  // namespace

std::optional<std::string> utf8_to_cp437(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const auto c = next_character(text);
    if (!c) return std::nullopt;
    if (*c < 0x80) {
      out += static_cast<char>(*c);
      continue;
    }
    const auto* table = pc::kCp437ToUnicode.data();
    const auto* found = std::find(table + 0x80, table + 0x100, *c);
    if (found == table + 0x100) return std::nullopt;
    out += static_cast<char>(found - table);
  }
  return out;
}

ProgramName program_name(const std::string& typed, pc::DosFiles& files) {
  ProgramName name{typed, typed, pc::NameBytes::host, "", ""};
  const auto to_program = [&](const std::string& host) {
    if (auto cp437 = utf8_to_cp437(host)) {
      name.bytes = *cp437;
      name.spelling = pc::NameBytes::cp437;
    } else {
      name.bytes = host;
      name.spelling = pc::NameBytes::host;
    }
    files.set_name_bytes(name.spelling);
  };
  to_program(typed);

  std::vector<char> pcx(glyphcut::kFileNameSize);
  if (glyphcut::make_file_name(pcx, name.bytes.c_str(), "PCX")) {
    const std::string found = files.resolve(pcx.data());
    if (found != files.host_name(pcx.data()) && exists(found)) {
      // The picture's folder and its file name up to the first dot, as the program takes it.
      const std::size_t slash = found.rfind('/');
      std::string base = found.substr(slash + 1);  // npos + 1: no folder
      base.resize(std::min(base.find('.'), base.size()));
      name.host = found.substr(0, slash + 1) + base;
      to_program(name.host);
    }
  }
  name.picture = file_name(name.bytes, "PCX", files);
  name.icon = file_name(name.bytes, "ICN", files);
  return name;
}

}  // namespace core
