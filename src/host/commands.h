// The commands of glyphcut, a file each, over what they share: the cut (cut.cpp), a sheet of
// icons (sheet.cpp), an icon as a PNG (to_png.cpp), art as a PCX (to_pcx.cpp), an icon in a
// window (view.cpp), either of the last two over a picture (over.cpp), the sprites on a
// picture as a sheet (find_boxes.cpp) and an icon as source code (to_source.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "core/icon.h"
#include "core/names.h"
#include "core/program.h"
#include "disk/outputs.h"
#include "host/art.h"
#include "host/host.h"
#include "host/options.h"

namespace host {

inline constexpr int kFailure = 2;

// "glyphcut: MESSAGE" on stderr, with control bytes other than line ends shown escaped.
// Returns kFailure.
int fail(const std::string& message);

// A file read whole that must be small: a script of events or a sheet of boxes. Or why not:
// `what` names the file in messages and `is_not` what a larger file cannot be.
struct SmallFile {
  std::string text;
  std::string error;
};
SmallFile read_small_file(const std::string& path, const std::string& what,
                          const std::string& is_not);

// The screen that the program shows `typed` on, as `glyphcut typed` would load it, with the
// blocks of `puts` drawn over it by the program's putimage. Or why not: "`cannot` 'NAME.PCX':
// why".
struct ShownScreen {
  core::Planes planes;
  std::array<std::uint8_t, 16> palette{};
  bool nothing_drawn = false;  // nothing of the picture itself
};
std::variant<ShownScreen, std::string> show_picture(const std::string& typed,
                                                    std::vector<core::Put> puts,
                                                    const std::string& cannot);

// One run of the program on `name` (served from memory where `art` applies) with the command
// line `args`, as far as its area selection, where the screen is taken after the blocks of
// `puts` are drawn. The program's words go to `words`, or nowhere when null.
struct SelectionRun {
  const core::ProgramName& name;
  const ArtInstead& art;
  std::vector<std::string> args;
  std::FILE* words = nullptr;
  pc::HostEncoding console = pc::HostEncoding::utf8;
  std::vector<core::Put> puts;
};
// The screen, or why the program never reached it and the status to end with.
struct SelectionScreen {
  std::optional<ShownScreen> screen;
  std::string why;
  int status = 0;
  bool interrupted = false;
};
SelectionScreen run_to_selection(const SelectionRun& run);

// The mask and, where there is one, the sprite of the `icon` written and proven, for colour `k`
// transparent (--mask K), each written to its target and sealed. Empty, or why not.
std::string write_masked(disk::Outputs& outputs, const std::string& icon, int k, std::size_t mask,
                         std::optional<std::size_t> sprite);

// The colours that the program shows `typed` in, as `glyphcut typed` would load it, or why
// it could not show it.
std::variant<std::array<std::uint8_t, 16>, std::string> picture_palette(const std::string& typed);

// Makes the picture that `typed` names for the program, and the art under that name, inputs
// that no output may replace.
void add_picture_inputs(disk::Outputs& outputs, const std::string& typed);

// An image block read from its file: its bytes, and its pixels. Or why not, naming the file as
// the `what` ("icon", "mask") that it should be.
struct Block {
  std::string bytes;
  core::Icon icon;
};
std::variant<Block, std::string> read_block(const std::string& path, const std::string& what);

// An icon file and the colours to show it in: the default EGA ones, or those that the program
// shows `picture` in. Or why not, for the user.
struct ShownIcon {
  core::Icon icon;
  std::array<std::uint8_t, 16> palette = pc::kDefaultPalette;
};
std::variant<ShownIcon, std::string> load_icon(const std::string& icon_path,
                                               const std::optional<std::string>& picture);

// `open_window` is empty where no window can be had; `no_window` then says why, if the
// build has none.
int cut(Options options, const WindowOpener& open_window, const std::string& no_window);
int cut_sheet(const Options& options);
int icon_to_png(const Options& options);
int art_to_pcx(const Options& options);
int view_icon(const Options& options, const ImageViewer& view);
int find_boxes(const Options& options);

// The whole screen, 640 x 350 RGB triples, as --over, --at, --put and --mask ask: the picture
// as the program shows it, with the icon at `icon_path` drawn over it by the program's putimage
// (after the mask, with AND). Or why not, for the user.
std::variant<std::vector<std::uint8_t>, std::string> icon_over_picture(const std::string& icon_path,
                                                                       const Options& options);
// "ICON.ICN over PICTURE at X,Y, MODE", for titles.
std::string over_words(const std::string& icon_path, const Options& options);
int icon_to_source(const Options& options);

// The language of the source that --to-source writes: --lang, or what its name calls for. Or
// why it is not clear.
std::variant<core::SourceLanguage, std::string> source_language(const Options& options);

}  // namespace host
