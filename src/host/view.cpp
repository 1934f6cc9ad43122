// glyphcut --view ICON [--palette PICTURE] [--scale N] [--no-aspect]: an icon enlarged in a
// window, its pixels as tall as the cut window shows them unless --no-aspect; with --over
// PICTURE --at X,Y, the whole screen with the icon drawn over the picture (over.cpp).
#include <filesystem>

#include "host/commands.h"

namespace host {

namespace {
constexpr std::string_view kViewTakes[] = {"--view",      "--palette", "--scale",
                                           "--no-aspect", "--window",  "--over",
                                           "--at",        "--put",     "--mask"};
}  // namespace

const CommandLine kViewLine{Command::view, "--view", kViewTakes};

int view_icon(const Options& options, const ImageViewer& view) {
  const std::string& icon_path = *options.view;
  if (options.over) {
    auto drawn = icon_over_picture(icon_path, options);
    if (const auto* why = std::get_if<std::string>(&drawn)) return fail(*why);
    if (!display_named() || !view) {
      return fail(
          "no display to show the screen on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
          "--to-png ICON.ICN OUT.png with the same --over and --at writes it as a picture instead");
    }
    const std::string why = view("GLYPHCUT - " + over_words(icon_path, options),
                                 std::get<std::vector<std::uint8_t>>(drawn), pc::kScreenWidth,
                                 pc::kScreenHeight, options.scale, options.keep_aspect);
    return why.empty() ? 0 : fail(why);
  }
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
