// The host's command line: options first, then NAME and the rest, which belong to the
// program. `--` ends the options early.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/icon_source.h"
#include "pc/console.h"

namespace host {

enum class FrontEndChoice { automatic, window, headless };

// What a command line asks for; each takes only the options that apply to it.
enum class Command { cut, sheet, to_png, to_pcx, view, find_boxes, to_source };

// A command as the command line knows it: its name in messages and the options that it takes.
// Each command's file declares its own.
struct CommandLine {
  Command command;
  const char* name;
  std::span<const std::string_view> takes;
};
extern const CommandLine kCutLine, kSheetLine, kToPngLine, kToPcxLine, kViewLine, kFindBoxesLine,
    kToSourceLine;

// --put's words for putimage's modes, by their numbers.
inline constexpr std::string_view kPutModes[] = {"copy", "xor", "or", "and", "not"};

struct Options {
  FrontEndChoice front_end = FrontEndChoice::automatic;
  std::optional<std::array<int, 4>> select;  // x1, y1, x2, y2
  std::optional<std::string> events_file;
  std::optional<std::string> screenshot;
  std::optional<std::array<std::string, 2>> to_png;  // an icon file, and the PNG to write
  std::optional<std::array<std::string, 2>> to_pcx;  // a picture, and the PCX to write
  bool nearest = false;                              // any colour may become its nearest
  std::optional<int> transparent;                    // the colour of transparent pixels
  std::optional<std::string> palette;                // a picture whose colours to show it in
  std::optional<std::string> sheet;                  // a file of named boxes to cut
  std::optional<std::string> view;                   // an icon file to show in a window
  std::optional<std::string> over;                   // a picture to draw the icon over
  std::optional<std::array<int, 2>> at;              // where the icon's top-left pixel goes
  std::optional<int> put;                  // putimage's mode: 0 copy, 1 xor, 2 or, 3 and, 4 not
  std::optional<std::string> mask_file;    // a mask to draw with AND before the icon
  std::optional<std::string> find_boxes;   // a picture whose sprites to find
  std::optional<int> background;           // the colour around the sprites
  std::optional<std::array<int, 3>> grid;  // cells W x H, GAP apart
  std::optional<std::string> source;       // --to-source: the source file to write
  std::optional<std::string> source_icon;  // and the icon that it holds, when no sheet does
  std::optional<core::SourceLanguage> language;  // --lang; by default from the source's name
  std::optional<std::string> mask;               // --mask as given
  std::optional<int> mask_colour;                // --mask K: the colour made transparent
  pc::HostEncoding console = pc::HostEncoding::utf8;
  int scale = 0;  // 0: as large as fits
  bool keep_aspect = true;
  bool help = false;
  bool version = false;
  std::vector<std::string> program_args;  // NAME and what follows it
  Command command = Command::cut;
};

// The options, or a message that says what is wrong with them.
std::variant<Options, std::string> parse_options(const std::vector<std::string>& args);

std::string help_text();

// "WxH" or "WxH+GAP": cells of W x H pixels on the screen, GAP pixels apart.
std::optional<std::array<int, 3>> parse_grid(const std::string& text);

// "X1,Y1,X2,Y2", each corner on the 640 x 350 screen.
std::optional<std::array<int, 4>> parse_box(const std::string& text);

}  // namespace host
