// glyphcut --view ICON [--palette PICTURE] [--scale N] [--no-aspect]: an icon enlarged in a
// window, its pixels as tall as the cut window shows them unless --no-aspect.
#include <filesystem>

#include "host/commands.h"

namespace host {

namespace {
constexpr std::string_view kViewTakes[] = {"--view", "--palette", "--scale", "--no-aspect",
                                           "--window"};
}  // namespace

const CommandLine kViewLine{Command::view, "--view", kViewTakes};

int view_icon(const Options& options, const ImageViewer& view) {
  const std::string& icon_path = *options.view;
  auto loaded = load_icon(icon_path, options.palette);
  if (const auto* why = std::get_if<std::string>(&loaded)) return fail(*why);
  if (!display_named() || !view) {
    return fail(
        "no display to show the icon on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "--to-png ICON.ICN OUT.png writes it as a picture instead");
  }
  const ShownIcon& shown = std::get<ShownIcon>(loaded);
  const core::Icon& icon = shown.icon;
  std::string title = "GLYPHCUT - " + std::filesystem::path(icon_path).filename().string() + " - " +
                      std::to_string(icon.width) + " x " + std::to_string(icon.height);
  if (options.palette) {
    title += " in the colours of " + std::filesystem::path(*options.palette).filename().string();
  }
  const std::string why = view(title, core::icon_rgb(icon, shown.palette), icon.width, icon.height,
                               options.scale, options.keep_aspect);
  return why.empty() ? 0 : fail(why);
}

}  // namespace host
