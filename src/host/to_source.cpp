// glyphcut --to-source ICON OUT [--lang c|pascal|asm] [--mask K]: an icon as source code, its
// bytes as they are in the file, for a program that draws it with putimage.
#include <cstdio>

#include "core/icon_source.h"
#include "disk/outputs.h"
#include "disk/reasons.h"
#include "host/commands.h"

namespace host {

namespace {
constexpr std::string_view kToSourceTakes[] = {"--to-source", "--lang", "--mask"};

// With no slash in the path, rfind gives npos and adding 1 wraps it to 0, so the whole path is the
// name; "out/ROSE.PAS" gives "ROSE.PAS".
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

const CommandLine kToSourceLine{Command::to_source, "--to-source", kToSourceTakes};

// An explicit --lang wins; otherwise the output file's name decides. The string alternative is not
// a language but the message for the user when the name leaves the choice open.
std::variant<core::SourceLanguage, std::string> source_language(const Options& options) {
  if (options.language) return *options.language;
  if (const auto language = core::language_of_file(*options.source)) return *language;
  return "'" + *options.source +
         "' may be Pascal or assembler: say which with --lang pascal or --lang asm";
}

int icon_to_source(const Options& options) {
  const std::string& icon_path = *options.source_icon;
  const std::string& source_path = *options.source;
  const auto language = source_language(options);
  if (const auto* why = std::get_if<std::string>(&language)) return fail(*why);

  // The icon is registered as an input and the output is added before the icon is read, so a
  // refused output ends the command early. `target` is the handle that the write below needs.
  disk::Outputs outputs;
  outputs.add_input(icon_path, "the icon '" + icon_path + "'");
  auto added = outputs.add(source_path, "the source '" + source_path + "'");
  if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
  const std::size_t target = std::get<std::size_t>(added);

  auto read = read_block(icon_path, "icon");
  if (const auto* why = std::get_if<std::string>(&read)) return fail(*why);
  const Block& icon = std::get<Block>(read);

  // Named after the file, without its extension: ROSE.ICN holds ROSE.
  const std::string file = base_name(icon_path);
  // Only the last dot counts, so "A.B.ICN" gives "A.B". Without a dot, rfind gives npos and substr
  // keeps the whole name.
  const std::string name = file.substr(0, file.rfind('.'));
  const core::SourceFile source{std::get<core::SourceLanguage>(language), base_name(source_path),
                                file, options.mask_colour};
  const core::IconSource text(source, {name});
  // The whole text is joined in memory and handed over in one write. Both write and commit return
  // an empty string on success and a reason otherwise, and success is reported only after the
  // commit.
  if (const std::string why =
          outputs.write(target, text.begin() + text.icon(0, file, icon.bytes) + text.end());
      !why.empty()) {
    return fail(why);
  }
  if (const std::string why = outputs.commit(); !why.empty()) return fail(why);
  const std::string& id = text.identifier(0);
  // Lists the arrays for the message. With the identifier ROSE, no mask gives "ROSE", mask colour
  // 0 gives "ROSE and ROSE_MASK", and mask colour 5 gives "ROSE, ROSE_MASK and ROSE_SPRITE".
  std::string arrays = id;
  if (options.mask_colour) {
    arrays += (*options.mask_colour == 0 ? " and " : ", ") + id + "_MASK";
    if (*options.mask_colour != 0) arrays += " and " + id + "_SPRITE";
  }
  std::fprintf(stderr, "glyphcut: '%s' holds '%s' as %s: %s (%d x %d, %zu bytes)\n",
               disk::printable(source_path).c_str(), disk::printable(icon_path).c_str(),
               core::language_name(std::get<core::SourceLanguage>(language)), arrays.c_str(),
               icon.icon.width, icon.icon.height, icon.bytes.size());
  return 0;
}

}  // namespace host
