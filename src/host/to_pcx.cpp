// glyphcut --to-pcx ART OUT [--nearest] [--transparent K]: art drawn elsewhere as the 16-colour,
// 4-plane PCX that the program shows, with what became of each colour on stderr.
#include "disk/outputs.h"
#include "host/art.h"
#include "host/commands.h"

namespace host {

namespace {
constexpr std::string_view kToPcxTakes[] = {"--to-pcx", "--nearest", "--transparent"};
}  // namespace

const CommandLine kToPcxLine{Command::to_pcx, "--to-pcx", kToPcxTakes};

int art_to_pcx(const Options& options) {
  const std::string& art_path = (*options.to_pcx)[0];
  const std::string& pcx_path = (*options.to_pcx)[1];
  disk::Outputs outputs;
  outputs.add_input(art_path, "the picture '" + art_path + "'");
  // The new picture is the program's to read: DOS would open a device of that name instead.
  auto added = outputs.add(pcx_path, "the PCX '" + pcx_path + "'", true);
  if (const auto* why = std::get_if<std::string>(&added)) return fail(*why);
  const std::size_t target = std::get<std::size_t>(added);

  const ArtFile file = read_art(art_path);
  if (!file.error.empty()) return fail(file.error);
  auto converted = convert_art(art_path, file.bytes,
                               {.nearest = options.nearest, .transparent = options.transparent});
  if (const auto* why = std::get_if<std::string>(&converted)) return fail(*why);
  const Converted& made = std::get<Converted>(converted);
  tell_report(art_path, made);
  if (const std::string why = outputs.write(target, made.conversion.pcx); !why.empty()) {
    return fail(why);
  }
  if (const std::string why = outputs.commit(); !why.empty()) return fail(why);
  return 0;
}

}  // namespace host
