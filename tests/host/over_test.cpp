// glyphcut --to-png ICON OUT --over PICTURE --at X,Y [--put MODE] [--mask NAME.MSK]: the screen
// that the program shows the picture on, with the icon drawn over it by the library's putimage,
// pixel for pixel as each mode combines colours, and as users meet it: XOR over colour, and a
// mask put with AND before a sprite put with OR.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pc/ega.h"
#include "png_reading.h"
#include "process.h"
#include "tool/block_fixture.h"
#include "tool/pcx_fixture.h"

namespace host::over_test {
namespace {

using fixture::Pixels;
using testing::run_glyphcut;

constexpr int kWidth = 640;
constexpr int kHeight = 350;

// The screen in a PNG as colour indices of the EGA's default palette, which the test pictures
// keep; -1 for a colour that is none of them, or an empty screen if it is no 640 x 350 PNG.
std::vector<int> screen_indices(const std::string& path) {
  const ::testing::RgbPicture screen = ::testing::read_png_rgb(path);
  if (screen.width != kWidth || screen.height != kHeight) return {};
  const std::vector<std::uint8_t>& rgb = screen.bytes;
  std::vector<int> indices;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    int index = -1;
    for (int c = 0; c < 16; ++c) {
      const pc::Rgb want = pc::palette_rgb(pc::kDefaultPalette[static_cast<std::size_t>(c)]);
      if (rgb[i] == want.r && rgb[i + 1] == want.g && rgb[i + 2] == want.b) index = c;
    }
    indices.push_back(index);
  }
  return indices;
}

Pixels random_pixels(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  Pixels pixels(static_cast<std::size_t>(height),
                std::vector<int>(static_cast<std::size_t>(width)));
  for (auto& row : pixels) {
    for (int& c : row) c = static_cast<int>(rng() % 16);
  }
  return pixels;
}

// The screen with `icon` put at (x, y), each of its pixels on the screen combined with the one
// beneath by `combine`.
template <typename Combine>
std::vector<int> drawn(std::vector<int> screen, const Pixels& icon, int x, int y, Combine combine) {
  for (std::size_t r = 0; r < icon.size(); ++r) {
    for (std::size_t c = 0; c < icon[r].size(); ++c) {
      const int sx = x + static_cast<int>(c), sy = y + static_cast<int>(r);
      if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight) continue;
      int& pixel = screen[static_cast<std::size_t>(sy * kWidth + sx)];
      pixel = combine(pixel, icon[r][c]);
    }
  }
  return screen;
}

// How many pixels differ, with the first few reported.
int differences(const std::vector<int>& got, const std::vector<int>& want) {
  if (got.size() != want.size()) {
    ADD_FAILURE() << "a screen of " << got.size() << " pixels, not " << want.size();
    return -1;
  }
  int wrong = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i] && ++wrong <= 5) {
      ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << " is " << got[i] << ", want "
                    << want[i];
    }
  }
  return wrong;
}

// A folder with a background picture and the screen that the program shows it on.
struct Scene {
  fixture::TempDir dir;
  std::vector<int> background;

  explicit Scene(const fixture::Bytes& picture) {
    dir.write("BG.PCX", picture);
    const auto look = run_glyphcut({"--headless", "--screenshot", "bg.png", "BG"}, dir.path());
    EXPECT_EQ(look.status, 0) << look.err;
    background = screen_indices(dir.file("bg.png"));
  }

  // The screen that --to-png writes for these options, or an empty one if it failed.
  std::vector<int> preview(const std::vector<std::string>& options) const {
    std::vector<std::string> args = {"--to-png", "ICON.ICN", "out.png", "--over", "BG"};
    args.insert(args.end(), options.begin(), options.end());
    std::filesystem::remove(dir.file("out.png"));
    const auto r = run_glyphcut(args, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    return screen_indices(dir.file("out.png"));
  }
};

TEST(Over, EachModeCombinesTheIconWithThePictureAsTheAdapterDoes) {
  Scene scene(fixture::planar_picture(random_pixels(kWidth, kHeight, 1)));
  ASSERT_EQ(scene.background.size(), static_cast<std::size_t>(kWidth * kHeight));
  const Pixels icon = random_pixels(43, 21, 2);
  scene.dir.write("ICON.ICN", fixture::image_block(icon));

  const auto copy = [](int, int src) { return src; };
  const auto exclusive = [](int dst, int src) { return dst ^ src; };
  const auto inclusive = [](int dst, int src) { return dst | src; };
  const auto both = [](int dst, int src) { return dst & src; };
  const auto inverted = [](int, int src) { return ~src & 15; };
  const struct {
    std::vector<std::string> put;  // nothing: the default
    int (*combine)(int, int);
  } modes[] = {
      {{}, copy},
      {{"--put", "copy"}, copy},
      {{"--put", "xor"}, exclusive},
      {{"--put", "or"}, inclusive},
      {{"--put", "and"}, both},
      {{"--put", "not"}, inverted},
  };
  // Within a byte's edge, past the right and bottom edges, past the left and top edges.
  const int places[][2] = {{13, 20}, {610, 338}, {-9, -4}};
  for (const auto& mode : modes) {
    for (const auto& [x, y] : places) {
      const std::string at = std::to_string(x) + "," + std::to_string(y);
      SCOPED_TRACE((mode.put.empty() ? "no --put" : mode.put[1]) + " at " + at);
      std::vector<std::string> options = {"--at", at};
      options.insert(options.end(), mode.put.begin(), mode.put.end());
      EXPECT_EQ(
          differences(scene.preview(options), drawn(scene.background, icon, x, y, mode.combine)),
          0);
    }
  }
}

// What surprises users: XOR shows the colour that the icon's and the background's bits make
// together, which is the icon's own colour only over black.
TEST(Over, XorOverAColouredBackgroundChangesTheIconsColour) {
  const Pixels red(8, std::vector<int>(16, 4));
  const struct {
    const char* background;
    int colour;
    int shown;
  } cases[] = {
      {"black", 0, 4},     // red
      {"blue", 1, 5},      // magenta
      {"yellow", 14, 10},  // light green
      {"red", 4, 0},       // black: the icon vanishes into its own colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    Scene scene(fixture::solid_picture(kWidth, kHeight, c.colour));
    scene.dir.write("ICON.ICN", fixture::image_block(red));
    const std::vector<int> shown = scene.preview({"--at", "101,50", "--put", "xor"});
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kWidth * kHeight));
    std::vector<int> want(shown.size(), c.colour);
    for (int y = 50; y < 58; ++y) {
      for (int x = 101; x < 117; ++x) want[static_cast<std::size_t>(y * kWidth + x)] = c.shown;
    }
    EXPECT_EQ(differences(shown, want), 0);
  }
}

// A sprite with colour K transparent: its mask (15 where the icon has K) put with AND clears
// the icon's pixels elsewhere, and the sprite (K turned to 0) put with OR fills them. The
// picture shows through where the icon had K, and everywhere else the icon shows, its black
// too when K is not black.
TEST(Over, MaskThenSpriteShowThePictureWhereTheIconHadK) {
  const Pixels icon = random_pixels(29, 17, 3);
  const struct {
    const char* what;
    fixture::Bytes picture;
  } backgrounds[] = {
      {"black", fixture::solid_picture(kWidth, kHeight, 0)},
      {"white", fixture::solid_picture(kWidth, kHeight, 15)},
      {"random", fixture::planar_picture(random_pixels(kWidth, kHeight, 4))},
  };
  for (const auto& background : backgrounds) {
    Scene scene(background.picture);
    for (const int k : {0, 5}) {
      for (const std::vector<std::string>& put :
           {std::vector<std::string>{}, std::vector<std::string>{"--put", "or"}}) {
        SCOPED_TRACE(std::string(background.what) + ", K " + std::to_string(k) +
                     (put.empty() ? "" : ", --put or"));
        scene.dir.write("ICON.ICN", fixture::image_block(fixture::sprite_pixels(icon, k)));
        scene.dir.write("ICON.MSK", fixture::image_block(fixture::mask_pixels(icon, k)));
        std::vector<std::string> options = {"--at", "37,41", "--mask", "ICON.MSK"};
        options.insert(options.end(), put.begin(), put.end());
        const auto transparent = [k](int picture, int pixel) {
          return pixel == k ? picture : pixel;
        };
        EXPECT_EQ(
            differences(scene.preview(options), drawn(scene.background, icon, 37, 41, transparent)),
            0);
      }
    }
  }
}

}  // namespace
}  // namespace host::over_test
