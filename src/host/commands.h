// The commands of glyphcut, a file each, over what they share: the cut (cut.cpp), a sheet of
// icons (sheet.cpp), an icon as a PNG (to_png.cpp), art as a PCX (to_pcx.cpp), an icon in a
// window (view.cpp) and an icon as source code (to_source.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/icon.h"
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

// The colours that the program shows `typed` in, as `glyphcut typed` would load it, or why
// it could not show it.
std::variant<std::array<std::uint8_t, 16>, std::string> picture_palette(const std::string& typed);

// An icon file: its bytes as they are, and the icon that they hold. Or why not, for the user.
struct IconFile {
  std::string bytes;
  core::Icon icon;
};
std::variant<IconFile, std::string> read_icon(const std::string& icon_path);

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
int icon_to_source(const Options& options);

// The language of the source that --to-source writes: --lang, or what its name calls for. Or
// why it is not clear.
std::variant<core::SourceLanguage, std::string> source_language(const Options& options);

}  // namespace host
