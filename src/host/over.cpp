// --over PICTURE --at X,Y [--put MODE] [--mask NAME.MSK], with --view or --to-png: the picture
// as the program shows it, with the icon drawn over it by the program's own putimage on the
// machine, the way that a game drawing the icon would see it.
#include <cctype>
#include <filesystem>

#include "host/commands.h"
#include "host/screenshot.h"

namespace host {

namespace {

// With a mask the default is OR: the AND pass has already cleared the icon's pixels, and a copy
// would overwrite the surroundings that the mask kept. The cast needs --put's number to be 0 to 4
// and in step with core::PutMode, and over_words indexes kPutModes with the same number.
core::PutMode put_mode(const Options& options) {
  if (options.put) return static_cast<core::PutMode>(*options.put);
  return options.mask_file ? core::PutMode::or_put : core::PutMode::copy_put;
}

std::string size_of(const core::Icon& icon) {
  return std::to_string(icon.width) + " x " + std::to_string(icon.height);
}

}  // namespace

// Both --over and --at must be set, since they are read here without a test.
std::string over_words(const std::string& icon_path, const Options& options) {
  const auto name = [](const std::string& path) {
    return std::filesystem::path(path).filename().string();
  };
  const auto [x, y] = *options.at;
  // "ROSE.SPR over MOON at 300,120: ROSE.MSK put with AND, then ROSE.SPR with OR"
  std::string mode(kPutModes[static_cast<std::size_t>(put_mode(options))]);
  // The step through unsigned char matters: toupper is undefined for a negative char.
  for (char& c : mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string words = name(icon_path) + " over " + name(*options.over) + " at " +
                      std::to_string(x) + "," + std::to_string(y) + ": ";
  if (options.mask_file) words += name(*options.mask_file) + " put with AND, then ";
  return words + name(icon_path) + (options.mask_file ? " with " : " put with ") + mode;
}

// Gives the finished screen as RGB bytes, or a message at the first thing that fails. Both blocks
// are read and checked before the machine draws anything.
std::variant<std::vector<std::uint8_t>, std::string> icon_over_picture(const std::string& icon_path,
                                                                       const Options& options) {
  auto icon = read_block(icon_path, "icon");
  if (auto* why = std::get_if<std::string>(&icon)) return std::move(*why);
  Block& shown = std::get<Block>(icon);
  const auto [x, y] = *options.at;
  // Partly off the screen is accepted. A 32-pixel-wide icon at x = -32 gives 0 and is refused,
  // while at x = -31 its last column still shows.
  if (x + shown.icon.width <= 0 || x >= pc::kScreenWidth || y + shown.icon.height <= 0 ||
      y >= pc::kScreenHeight) {
    return "the icon '" + icon_path + "' (" + size_of(shown.icon) + ") at " + std::to_string(x) +
           "," + std::to_string(y) +
           " lies wholly off the 640 x 350 screen: nothing of it would be drawn";
  }
  std::vector<core::Put> puts;
  if (options.mask_file) {
    auto mask = read_block(*options.mask_file, "mask");
    if (auto* why = std::get_if<std::string>(&mask)) return std::move(*why);
    Block& drawn = std::get<Block>(mask);
    if (drawn.icon.width != shown.icon.width || drawn.icon.height != shown.icon.height) {
      return "the mask '" + *options.mask_file + "' is " + size_of(drawn.icon) + " and the icon '" +
             icon_path + "' " + size_of(shown.icon) + ": a mask is the size of its icon";
    }
    // The mask has to come before the icon: where its bits are 1 the picture stays, where they are
    // 0 the pixel becomes 0, and the OR that follows then sets the icon's own colour there.
    puts.push_back({std::move(drawn.bytes), x, y, core::PutMode::and_put});
  }
  puts.push_back({std::move(shown.bytes), x, y, put_mode(options)});

  auto screen = show_picture(*options.over, std::move(puts), "cannot draw the icon over");
  if (auto* why = std::get_if<std::string>(&screen)) return std::move(*why);
  const ShownScreen& taken = std::get<ShownScreen>(screen);
  // Only a warning: the screen is still returned, with the icon on it.
  if (taken.nothing_drawn) {
    fail("warning: nothing of '" + *options.over +
         "' was drawn: the program draws pictures of one or four planes, and only whole lines "
         "of them; the icon is drawn over an empty screen");
  }
  return screen_rgb(taken.planes, taken.palette);
}

}  // namespace host
