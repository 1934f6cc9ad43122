// Art from the writers that people use (ImageMagick, Pillow, netpbm) in every format that
// GLYPHCUT converts: `--to-pcx` writes a PCX whose screen shows exactly the art's pixels in the
// EGA colours, and `glyphcut ART` cuts, from the art converted in memory, the very bytes that a
// cut of that PCX gives, writing nothing else. A picture that the program refuses as 256
// colours gets a command that makes one it shows, and that command does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/icon.h"
#include "png_reading.h"
#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::run_glyphcut;

using Colour = std::array<std::uint8_t, 3>;

// The 16 standard colours of the EGA, by index, as the screen shows them.
constexpr std::array<Colour, 16> kStandard = {{{0x00, 0x00, 0x00},
                                               {0x00, 0x00, 0xAA},
                                               {0x00, 0xAA, 0x00},
                                               {0x00, 0xAA, 0xAA},
                                               {0xAA, 0x00, 0x00},
                                               {0xAA, 0x00, 0xAA},
                                               {0xAA, 0x55, 0x00},
                                               {0xAA, 0xAA, 0xAA},
                                               {0x55, 0x55, 0x55},
                                               {0x55, 0x55, 0xFF},
                                               {0x55, 0xFF, 0x55},
                                               {0x55, 0xFF, 0xFF},
                                               {0xFF, 0x55, 0x55},
                                               {0xFF, 0x55, 0xFF},
                                               {0xFF, 0xFF, 0x55},
                                               {0xFF, 0xFF, 0xFF}}};

// Art of an odd width, so that the last byte of each line is part padding.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Which of `colours` each pixel of the art has: every one of them, in stripes and specks.
int colour_at(int x, int y, std::size_t colours) {
  return static_cast<int>(static_cast<std::size_t>(x / 3 + y * 7 + (x * y) % 5) % colours);
}

// The art, as the writers' common input: a PPM whose colours are `spelled`.
std::string ppm(const std::vector<Colour>& spelled) {
  std::string text = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour& c = spelled[static_cast<std::size_t>(colour_at(x, y, spelled.size()))];
      text.append(c.begin(), c.end());
    }
  }
  return text;
}

// 640 x 350 RGB triples of a screenshot, or nothing.
std::vector<std::uint8_t> screen_pixels(const std::string& path) {
  ::testing::RgbPicture screen = ::testing::read_png_rgb(path);
  return screen.width == 640 && screen.height == 350 ? std::move(screen.bytes)
                                                     : std::vector<std::uint8_t>{};
}

// A writer's command line, run by sh in the art's folder: it reads src.ppm and writes `file`.
struct Writing {
  const char* what;
  const char* file;
  const char* command;
};

const Writing kWriters[] = {
    {"ImageMagick, an indexed PNG", "art.png", "convert src.ppm art.png"},
    {"ImageMagick, a GIF", "art.gif", "convert src.ppm art.gif"},
    {"ImageMagick, a 24-bit BMP", "art.bmp", "convert src.ppm art.bmp"},
    {"ImageMagick, a 4-bit BMP", "art.bmp", "convert src.ppm -type Palette BMP3:art.bmp"},
    {"ImageMagick, a 24-bit PCX", "art.24.pcx", "convert src.ppm art.24.pcx"},
    {"ImageMagick, an 8-bit PCX of 16 colours", "art.8.pcx",
     "convert src.ppm -colors 16 art.8.pcx"},
    {"Pillow, an RGB PNG", "art.png",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').save('art.png')\""},
    {"Pillow, a palette PNG", "art.png",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').convert('P', "
     "palette=Image.ADAPTIVE, colors=16).save('art.png')\""},
    {"Pillow, a GIF", "art.gif",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').save('art.gif')\""},
    {"Pillow, an 8-bit BMP", "art.bmp",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').convert('P', "
     "palette=Image.ADAPTIVE, colors=16).save('art.bmp')\""},
    {"Pillow, an 8-bit PCX", "art.8.pcx",
     "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').convert('P', "
     "palette=Image.ADAPTIVE, colors=16).save('art.8.pcx')\""},
    {"netpbm, a PNG", "art.png", "pnmtopng src.ppm >art.png"},
    {"netpbm, a GIF", "art.gif", "ppmtogif src.ppm >art.gif"},
    {"netpbm, a BMP", "art.bmp", "ppmtobmp src.ppm >art.bmp"},
    {"netpbm, an ILBM", "art.lbm", "ppmtoilbm src.ppm >art.lbm"},
    {"netpbm, an 8-bit PCX", "art.8.pcx", "ppmtopcx -8bit src.ppm >art.8.pcx"},
    {"netpbm, a 24-bit PCX", "art.24.pcx", "ppmtopcx -24bit src.ppm >art.24.pcx"},
};

// Art in some colours, as a writer spells them and as the EGA shows them.
struct Art {
  const char* what;
  std::vector<Colour> spelled;
  std::vector<Colour> shown;
  bool standard;  // its pixels keep the standard indices of their colours
};

std::vector<Colour> standard_spelled(std::uint8_t low, std::uint8_t high, std::uint8_t full) {
  std::vector<Colour> spelled;
  for (const Colour& c : kStandard) {
    Colour s{};
    for (std::size_t i = 0; i < 3; ++i) {
      s[i] = c[i] == 0x55 ? low : c[i] == 0xAA ? high : c[i] == 0xFF ? full : 0;
    }
    spelled.push_back(s);
  }
  return spelled;
}

// Seven colours of the EGA's 64 that are none of the standard 16, the first of them black.
const std::vector<Colour> kOwnColours = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0x55}, {0x55, 0x00, 0x00},
                                         {0x55, 0xAA, 0x00}, {0xAA, 0x55, 0xAA}, {0xFF, 0xAA, 0x00},
                                         {0x00, 0xFF, 0xAA}};

// Converts the art that `writing` made in `dir`, then checks the screen and the cuts.
void expect_converted(const fs::path& dir, const Writing& writing, const Art& art) {
  const auto made = run_command({"sh", "-c", writing.command}, dir);
  ASSERT_EQ(made.status, 0) << writing.command << ": " << made.err;
  const auto converted = run_glyphcut({"--to-pcx", writing.file, "CONV.PCX"}, dir);
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.err.find("as a 16-colour PCX"), std::string::npos) << converted.err;

  // The screen shows the art's pixels in the EGA's colours.
  const auto look = run_glyphcut({"--headless", "--screenshot", "shot.png", "CONV"}, dir);
  ASSERT_EQ(look.status, 0) << look.err;
  const std::vector<std::uint8_t> screen = screen_pixels((dir / "shot.png").string());
  ASSERT_FALSE(screen.empty());
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Colour& want = art.shown[static_cast<std::size_t>(colour_at(x, y, art.shown.size()))];
      const std::size_t at = static_cast<std::size_t>(y * 640 + x) * 3;
      const Colour got = {screen[at], screen[at + 1], screen[at + 2]};
      if (got != want && wrong++ == 0) ADD_FAILURE() << "first wrong pixel at " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels in another colour";

  // The art itself, as NAME: the same icon as from the PCX, and nothing else written.
  const std::string box = "0,0," + std::to_string(kWidth - 1) + "," + std::to_string(kHeight - 1);
  std::set<fs::path> before;
  for (const auto& entry : fs::directory_iterator(dir)) before.insert(entry.path().filename());
  const auto from_art = run_glyphcut({"--headless", "--select", box, writing.file}, dir);
  ASSERT_EQ(from_art.status, 0) << from_art.err;
  EXPECT_NE(from_art.err.find("as a 16-colour PCX"), std::string::npos) << "the colour report";
  EXPECT_NE(from_art.err.find("'art.ICN' verified"), std::string::npos) << from_art.err;
  std::set<fs::path> after;
  for (const auto& entry : fs::directory_iterator(dir)) after.insert(entry.path().filename());
  before.insert("art.ICN");
  EXPECT_EQ(after, before) << "only art.ICN is new";
  const auto from_pcx = run_glyphcut({"--headless", "--select", box, "CONV"}, dir);
  ASSERT_EQ(from_pcx.status, 0) << from_pcx.err;
  const std::string icon = testing::slurp(dir / "CONV.ICN");
  EXPECT_EQ(testing::slurp(dir / "art.ICN"), icon) << "the same icon from the art as from its PCX";

  if (art.standard) {
    auto parsed = core::parse_icon(icon);
    ASSERT_TRUE(std::holds_alternative<core::Icon>(parsed));
    const core::Icon& cut = std::get<core::Icon>(parsed);
    int moved = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (cut.pixels[static_cast<std::size_t>(y * kWidth + x)] != colour_at(x, y, 16)) ++moved;
      }
    }
    EXPECT_EQ(moved, 0) << "pixels whose colour lost its standard index";
  }
}

TEST(ToPcx, ArtFromEveryWriterShowsItsPixelsAndCutsAsItsPcxDoes) {
  const Art standard{"the 16 standard colours", standard_spelled(0x55, 0xAA, 0xFF),
                     std::vector<Colour>(kStandard.begin(), kStandard.end()), true};
  const Art spelled{"the 16 standard colours as 54, A8, FC", standard_spelled(0x54, 0xA8, 0xFC),
                    standard.shown, true};
  const Art own{"seven colours of the EGA's 64, none of them standard", kOwnColours, kOwnColours,
                false};
  for (const Art* art : {&standard, &spelled, &own}) {
    for (const Writing& writing : kWriters) {
      SCOPED_TRACE(std::string(art->what) + ", " + writing.what);
      fixture::TempDir dir;
      const std::string text = ppm(art->spelled);
      dir.write("src.ppm", fixture::Bytes(text.begin(), text.end()));
      expect_converted(dir.path(), writing, *art);
    }
  }
}

// A sheet cut from the art, and the colours that --palette takes from it, are those of its PCX.
TEST(ToPcx, TheSheetAndThePaletteTakeArtAsTheyTakeItsPcx) {
  fixture::TempDir dir;
  const std::string text = ppm(kOwnColours);
  dir.write("src.ppm", fixture::Bytes(text.begin(), text.end()));
  ASSERT_EQ(run_command({"sh", "-c", "pnmtopng src.ppm >art.png"}, dir.path()).status, 0);
  ASSERT_EQ(run_glyphcut({"--to-pcx", "art.png", "CONV.PCX"}, dir.path()).status, 0);
  const std::string boxes = "ONE 0,0,7,7\nTWO 8,4,36,22\n";
  dir.write("boxes.txt", fixture::Bytes(boxes.begin(), boxes.end()));

  std::array<std::string, 2> icons;
  for (const char* name : {"art.png", "CONV"}) {
    SCOPED_TRACE(name);
    const auto sheet = run_glyphcut({"--sheet", "boxes.txt", name}, dir.path());
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_NE(sheet.err.find("each verified: ONE.ICN TWO.ICN"), std::string::npos) << sheet.err;
    const std::string both =
        testing::slurp(dir.path() / "ONE.ICN") + "|" + testing::slurp(dir.path() / "TWO.ICN");
    icons[std::string(name) == "CONV" ? 1 : 0] = both;
  }
  EXPECT_EQ(icons[0], icons[1]) << "the same icons from the art as from its PCX";
  EXPECT_FALSE(fs::exists(dir.file("art.PCX")));

  const auto from_art =
      run_glyphcut({"--to-png", "TWO.ICN", "art-two.png", "--palette", "art.png"}, dir.path());
  ASSERT_EQ(from_art.status, 0) << from_art.err;
  const auto from_pcx =
      run_glyphcut({"--to-png", "TWO.ICN", "pcx-two.png", "--palette", "CONV.PCX"}, dir.path());
  ASSERT_EQ(from_pcx.status, 0) << from_pcx.err;
  EXPECT_EQ(testing::slurp(dir.path() / "art-two.png"), testing::slurp(dir.path() / "pcx-two.png"))
      << "the art's colours are its PCX's";
  const auto plain = run_glyphcut({"--to-png", "TWO.ICN", "two.png"}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(testing::slurp(dir.path() / "two.png"), testing::slurp(dir.path() / "pcx-two.png"))
      << "the art's colours are not the default ones";
}

// The command that the hint gives makes a picture that the program shows.
TEST(ToPcx, TheHintForA256ColourPictureIsACommandThatWorks) {
  fixture::TempDir dir;
  const std::string text = ppm(standard_spelled(0x55, 0xAA, 0xFF));
  dir.write("src.ppm", fixture::Bytes(text.begin(), text.end()));
  ASSERT_EQ(run_command({"sh", "-c", "ppmtopcx -8bit src.ppm >DEEP.PCX"}, dir.path()).status, 0);
  const auto refused = run_glyphcut({"--headless", "--select", "0,0,7,7", "deep"}, dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("256 COLOR IMAGES NOT SUPPORTED"), std::string::npos);
  const std::string said = "\n  glyphcut --to-pcx DEEP.PCX DEEP-16.PCX\n";
  ASSERT_NE(refused.err.find("'DEEP.PCX' has 8 bits a pixel and uses 16 colours"),
            std::string::npos)
      << refused.err;
  ASSERT_NE(refused.err.find(said), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir.file("DEEP.ICN")));

  const auto converted = run_command({"sh", "-c", GLYPHCUT_BINARY + said.substr(11)}, dir.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  const auto cut = run_glyphcut({"--headless", "--select", "0,0,36,22", "DEEP-16"}, dir.path());
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_TRUE(testing::only_verified(cut.err)) << cut.err;
}

}  // namespace
}  // namespace host
