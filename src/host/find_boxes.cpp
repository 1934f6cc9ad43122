// glyphcut --find-boxes NAME: one run of the program as far as its area selection, as --sheet
// runs it, and on stdout the sheet of the sprites on the picture as that screen shows it,
// ready to edit and to cut with --sheet. Nothing is written.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "core/boxes.h"
#include "core/program.h"
#include "disk/reasons.h"
#include "host/art.h"
#include "host/commands.h"

namespace host {

namespace {
constexpr std::string_view kFindBoxesTakes[] = {"--find-boxes", "--background", "--grid",
                                                "--headless", "--console"};
}  // namespace

const CommandLine kFindBoxesLine{Command::find_boxes, "--find-boxes", kFindBoxesTakes};

namespace {

constexpr std::size_t kHeaderSize = 128;

// The header of the picture that the program was shown, as far as the file has one.
std::string header_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(kHeaderSize, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// "1 sprite", "2 sprites".
std::string counted(std::size_t count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : what.ends_with('x') ? "es" : "s");
}

}  // namespace

int find_boxes(const Options& options) {
  const std::string& typed = *options.find_boxes;
  pc::DosFiles lookup;
  const core::ProgramName name = core::program_name(typed, lookup);
  const ArtInstead art = art_instead(typed, name);
  if (!art.refused.empty()) return fail(art.refused);
  const std::string& picture = art.applies() ? art.art : name.picture;
  std::string quoted = "'";
  quoted += disk::printable(picture) + "'";

  // stdout is the sheet's: the program's own words go to stderr.
  SelectionScreen shown = run_to_selection({name, art, {name.bytes}, stderr, options.console, {}});
  if (shown.interrupted) return fail("interrupted; nothing was found");
  if (!shown.screen) {
    fail("no sprites were found on " + quoted + ": " + shown.why);
    return shown.status;
  }
  const ShownScreen& taker = *shown.screen;
  if (taker.nothing_drawn) {
    return fail("no sprites on " + quoted +
                ": nothing of it was drawn (the program draws pictures of one or four planes, "
                "and only whole lines of them)");
  }

  // The picture's own area, from its header, not the whole screen: around a picture smaller
  // than the screen lies colour 0, which is no part of it, and which would otherwise be taken
  // for the picture's edge, making a picture on any other ground one sprite.
  const core::Area area =
      core::shown_area(art.applies() ? std::string_view(*art.pcx) : header_of(name.picture));
  if (area.width == 0 || area.height == 0) {
    return fail("no sprites on " + quoted + ": its header says that it is " +
                std::to_string(area.width) + " x " + std::to_string(area.height) + " pixels");
  }
  const auto pixels = core::screen_indices(taker.planes, area.width, area.height);
  core::FindBoxes asked{options.background, std::nullopt};
  if (options.grid)
    asked.grid = core::GridAsked{(*options.grid)[0], (*options.grid)[1], (*options.grid)[2]};
  const core::FoundBoxes found = core::find_boxes({area.width, area.height, pixels}, asked);
  const std::string size = std::to_string(area.width) + " x " + std::to_string(area.height);
  if (found.boxes.empty()) {
    return fail("no sprites on " + quoted + ": every one of its " + size + " pixels" +
                (found.framed ? " inside its frame" : "") + " is colour " +
                std::to_string(found.background));
  }

  const std::string sheet =
      core::boxes_sheet(found, core::icon_stem(name.picture), disk::printable(picture));
  errno = 0;
  if (std::fputs(sheet.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return fail("cannot write the sheet to standard output: " + disk::reason(errno));
  }
  const auto too_large = static_cast<std::size_t>(
      std::count_if(found.boxes.begin(), found.boxes.end(),
                    [](const core::Box& box) { return !core::fits_one_block(box); }));
  if (too_large == found.boxes.size()) {
    return fail("none of the " + counted(found.boxes.size(), "box") + " found on " + quoted +
                " fits in one image block: the sheet has them as comments; cut them smaller");
  }
  std::string said = counted(found.boxes.size(), found.grid ? "cell" : "sprite");
  said += " found on " + quoted + " (" + size + ", background colour " +
          std::to_string(found.background) + ")";
  if (too_large > 0) {
    said += "; " + std::to_string(too_large) + (too_large == 1 ? " is" : " are") +
            " too large for one image block, in the sheet as comments";
  }
  std::fprintf(stderr, "glyphcut: %s\n", said.c_str());
  return 0;
}

}  // namespace host
