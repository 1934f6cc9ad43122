// glyphcut --to-png: an icon cut from a picture, as a PNG, looks exactly like its box on the
// screen; anything that is not an icon is refused and nothing is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "png_reading.h"
#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::run_glyphcut;

using Rgb = ::testing::RgbPicture;
using ::testing::read_png_rgb;

// Copies the box row by row out of packed pixels of three bytes each. On a screen 640 pixels wide,
// left 3 and top 5 begin at byte (5 x 640 + 3) x 3 = 9609. Nothing is clipped, so the box has to
// lie inside the screen.
Rgb crop(const Rgb& screen, int left, int top, int width, int height) {
  Rgb out{width, height, {}};
  for (int y = top; y < top + height; ++y) {
    const auto from = screen.bytes.begin() + (y * screen.width + left) * 3;
    out.bytes.insert(out.bytes.end(), from, from + width * 3);
  }
  return out;
}

// Cuts the box from the picture, with a screenshot, then turns the icon into a PNG in the
// picture's colours: the PNG is the screenshot's box, pixel for pixel.
void expect_round_trip(const fs::path& picture, const std::string& box, int left, int top,
                       int width, int height) {
  SCOPED_TRACE(picture.filename().string());
  fixture::TempDir dir;
  // The fixed name decides those that follow: `PIC` finds this copy, and the cut leaves PIC.ICN
  // beside it for the second run.
  fs::copy_file(picture, dir.path() / "PIC.PCX");
  const auto cut = run_glyphcut(
      {"--headless", "--select", box, "--screenshot", "screen.png", "PIC"}, dir.path());
  // A failed ASSERT leaves only this helper, so the caller goes on to its next picture.
  ASSERT_EQ(cut.status, 0) << cut.err;
  const auto png =
      run_glyphcut({"--to-png", "PIC.ICN", "icon.png", "--palette", "PIC.PCX"}, dir.path());
  ASSERT_EQ(png.status, 0) << png.err;
  EXPECT_EQ(png.out + png.err, "");
  const Rgb icon = read_png_rgb(dir.file("icon.png"));
  // The sizes come first because the byte count alone cannot tell 40 x 50 from 50 x 40.
  ASSERT_EQ(icon.width, width);
  ASSERT_EQ(icon.height, height);
  EXPECT_TRUE(icon.bytes ==
              crop(read_png_rgb(dir.file("screen.png")), left, top, width, height).bytes);
}

TEST(ToPng, AnIconLooksExactlyLikeItsBoxOnTheScreen) {
  const fs::path here = fs::path(__FILE__).parent_path() / ".." / ".." / "samples";
  // Both corners belong to the box, so 200 to 263 is 64 columns.
  expect_round_trip(here / "ROSE.PCX", "200,100,263,163", 200, 100, 64, 64);
  // The corners may also come in reverse: from 639,349 back to 600,300 is a box of 40 x 50 whose
  // left top is 600,300.
  expect_round_trip(here / "MOON.PCX", "639,349,600,300", 600, 300, 40, 50);
  const fs::path corpus = fs::path(GLYPHCUT_SHARED_DIR) / "corpus" / "pcx";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "the shared corpus is missing: " << corpus;
  // Pictures with palettes of their own, of one plane and of four.
  for (const char* name :
       {"kimageformats-16color.pcx", "devil-rgb4.pcx", "pillow-p_4_planes.pcx",
        "kimageformats-mono.pcx", "agon-landors_cottage.pcx", "pcxcrate-CGA_FSD.pcx"}) {
    // 75 columns are nine bytes of eight pixels and three pixels more, and column 3 lies inside a
    // byte, so the box begins and ends off the byte edges.
    expect_round_trip(corpus / name, "3,5,77,44", 3, 5, 75, 40);
  }
}

TEST(ToPng, WhatIsNotAnIconIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    fixture::Bytes bytes;
    const char* says;
  };
  // 10 x 3 pixels: two bytes a plane row, 6 + 4 x 2 x 3 = 30 bytes.
  fixture::Bytes good = {9, 0, 2, 0};
  // The size words hold width and height less one, low byte first, so 9 and 2 mean 10 x 3.
  good.resize(30, 0x5A);
  auto with = [&good](std::size_t size) {
    fixture::Bytes b = good;
    b.resize(size, 0);
    return b;
  };
  // The one is added without wrapping at 16 bits: FFFF gives 65536 and not 0. In the last case
  // 0x27F + 1 = 640 and 0xCC + 1 = 205, which take 6 + 4 x 80 x 205 = 65606 bytes, more than 16
  // bits can count.
  const std::vector<Case> cases = {
      {"an empty file", {}, "0 bytes, too few for its two size words"},
      {"three bytes", {9, 0, 2}, "3 bytes, too few"},
      {"a byte short", with(29), "10 x 3 pixels, which take 30 bytes, but it has 29"},
      {"a byte too many", with(31), "but it has 31"},
      {"the sizes alone", with(4), "but it has 4"},
      {"sizes that wrap to 65536 x 65536",
       {0xFF, 0xFF, 0xFF, 0xFF},
       "65536 x 65536 pixels, which no"},
      {"a block too large",
       {0x7F, 0x02, 0xCC, 0x00},
       "640 x 205 pixels, which no image block holds"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so an out.png found below can only come from this run.
    fixture::TempDir dir;
    dir.write("BAD.ICN", c.bytes);
    const auto r = run_glyphcut({"--to-png", "BAD.ICN", "out.png"}, dir.path());
    EXPECT_EQ(r.status, 2) << c.what;
    EXPECT_NE(r.err.find("'BAD.ICN' is not an icon: "), std::string::npos)
        << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out.png"))) << c.what;
  }

  fixture::TempDir dir;
  dir.write("GOOD.ICN", good);
  dir.write("ROSE.PCX", fixture::solid_picture(8, 8, 3));
  dir.write("BIG.ICN", fixture::Bytes(10 << 20, 0));
  // GOOD.ICN converts here, so the refusals below come from their arguments and not from the icon.
  const auto fine = run_glyphcut({"--to-png", "GOOD.ICN", "out.png"}, dir.path());
  EXPECT_EQ(fine.status, 0) << fine.err;
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refusals[] = {
      {{"--to-png", "NONE.ICN", "x.png"}, "cannot read the icon 'NONE.ICN': no such file"},
      {{"--to-png", "GOOD.ICN", "GOOD.ICN"}, "would replace the icon 'GOOD.ICN'"},
      {{"--to-png", "GOOD.ICN", "good.icn"}, "would replace the icon 'GOOD.ICN'"},
      // The picture as the program finds it from the name, not the name's spelling.
      {{"--to-png", "GOOD.ICN", "ROSE.PCX", "--palette", "ROSE"},
       "would replace the picture 'ROSE.PCX'"},
      {{"--to-png", "/dev/zero", "x.png"},
       "cannot read the icon '/dev/zero': is not a regular file"},
      {{"--to-png", "BIG.ICN", "x.png"}, "it has 10485760 bytes, more than any image block"},
      {{"--to-png", "GOOD.ICN", "x.png", "--palette", "LILY"}, "cannot open 'LILY.PCX'"},
      {{"--view", "GOOD.ICN"},
       testing::kWindowBuilt ? "no display to show the icon on"
                             : "this glyphcut was built without a window; --to-png"},
      {{"--view", "NONE.ICN"}, "cannot read the icon 'NONE.ICN'"},
  };
  for (const auto& c : refusals) {
    const auto r = run_glyphcut(c.args, dir.path());
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The rows that name an output other than x.png are covered by the two reads after the loop.
    EXPECT_FALSE(fs::exists(dir.file("x.png")));
  }
  EXPECT_EQ(dir.read("GOOD.ICN"), good) << "the icon is never replaced";
  EXPECT_EQ(dir.read("ROSE.PCX"), fixture::solid_picture(8, 8, 3)) << "nor the picture";
}

}  // namespace
}  // namespace host
