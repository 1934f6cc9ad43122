/*
 * Runs glyphcut from its arguments to its output files and compares exit status, printed text and
 * icon or screenshot contents with values worked out here. A test draws a grid of colour numbers,
 * has the fixture encode it as a PCX file in a temporary folder, calls run_glyphcut on that folder
 * and reads the results back. Expected icons come from the same grid through expected_block, so
 * they do not depend on the program's own capture code. Tests that need a failing drive, a tiny
 * heap or no graphics adapter set up a pc::Machine through InProcess instead.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/icon.h"
#include "core/script.h"
#include "host/host.h"
#include "pc/memory_drive.h"
#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

using fixture::Bytes;
using testing::kLoading;
using testing::run_glyphcut;

// The text between the side borders has 46 fixed characters, so a name of exactly 12 lines up with
// the 58 bars. Callers pad shorter names themselves: "    ROSE.ICN" is 4 spaces and 8 letters.
std::string closing_box(const std::string& shown) {
  std::string top = "╒", bottom = "╘";
  for (int i = 0; i < 58; ++i) {
    top += "═";
    bottom += "═";
  }
  return "\n" + top + "╕\n│ The area you select has been saved to [" + shown + "]     │\n" +
         bottom + "╛\n";
}

// A picture whose pixel (x, y) has colour (x / 3 + y) % 16, so every box has a known block.
std::vector<std::vector<int>> stripes(int width, int height) {
  // The grid is indexed row first, pixels[y][x]; the helpers below and the fixture calls rely on
  // that order.
  std::vector<std::vector<int>> pixels(static_cast<std::size_t>(height),
                                       std::vector<int>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = (x / 3 + y) % 16;
  }
  return pixels;
}

// The image block of a box over a picture, computed pixel by pixel.
Bytes expected_block(const std::vector<std::vector<int>>& pixels, int x1, int y1, int x2, int y2) {
  // The corners may come in either order, and both belong to the box: 109 to 100 gives left 100
  // and w = 10. b rounds up to whole bytes, so w = 10 needs b = 2.
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1, b = (w + 7) / 8;
  // The header holds width and height, each less one, low byte first. With two closing zero bytes
  // the block takes 6 + 4 * b * h bytes: 10 for a single pixel, 65286 for 640 x 204.
  Bytes block = {static_cast<std::uint8_t>(w - 1), static_cast<std::uint8_t>((w - 1) >> 8),
                 static_cast<std::uint8_t>(h - 1), static_cast<std::uint8_t>((h - 1) >> 8)};
  for (int r = 0; r < h; ++r) {
    // Each row is stored as four one-bit planes, the highest colour bit first. Colour 9 is 1001 in
    // binary, so it sets bits in the first and last plane and leaves the middle two at zero.
    for (int p = 3; p >= 0; --p) {
      for (int k = 0; k < b; ++k) {
        std::uint8_t byte = 0;
        // The second condition stops at the box's width, so the unused low bits of a row's last
        // byte stay 0.
        for (int j = 0; j < 8 && 8 * k + j < w; ++j) {
          // The row is picked without a bounds check, so the box must end within the grid's rows.
          // Only columns past the right edge are allowed, and they count as colour 0.
          const auto& row = pixels[static_cast<std::size_t>(top + r)];
          const int x = left + 8 * k + j;
          const int colour =
              x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : 0;
          // The leftmost pixel goes into the top bit. Ten set pixels give 0xFF and then 0xC0.
          if ((colour >> p) & 1) byte = static_cast<std::uint8_t>(byte | (0x80 >> j));
        }
        block.push_back(byte);
      }
    }
  }
  block.push_back(0);
  block.push_back(0);
  return block;
}

// Builds the x1,y1,x2,y2 text that --select takes and that sheet lines carry after the name. The
// corners keep the order given, so a reversed drag stays reversed.
std::string select_arg(int x1, int y1, int x2, int y2) {
  return std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
         std::to_string(y2);
}

TEST(EndToEnd, TheTenByThreeBoxBecomesAThirtyByteIcon) {
  fixture::TempDir dir;
  auto pixels = stripes(640, 350);
  // A solid block of colour 9 exactly as large as the box makes the expected bytes simple enough
  // to write by hand, without expected_block.
  for (int y = 50; y <= 52; ++y) {
    for (int x = 100; x <= 109; ++x)
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 9;
  }
  dir.write("ROSE.PCX", fixture::planar_picture(pixels));
  const auto r = run_glyphcut({"--headless", "--select", "100,50,109,52", "ROSE"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so an extra or missing line fails the test. The coordinates are
  // padded to three digits.
  EXPECT_EQ(r.out, std::string(kLoading) +
                       "AREA CAPTURED: TCOL:[100] TROW:[050] BCOL:[109] BROW:[052]\n" +
                       closing_box("    ROSE.ICN"));
  // One row: two bytes for each of planes 3, 2, 1 and 0. Three such rows with the 4 byte header
  // and the 2 closing bytes make 4 + 24 + 2 = 30.
  const Bytes row = {0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC0};
  Bytes expected = {0x09, 0x00, 0x02, 0x00};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), row.begin(), row.end());
  expected.insert(expected.end(), {0x00, 0x00});
  EXPECT_EQ(dir.read("ROSE.ICN"), expected);
  // Two entries are the picture and the icon. A temporary file left in the folder would raise the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
      << "no file left behind";
}

TEST(EndToEnd, BoxesGiveTheBlockOfTheirPixelsWhateverTheDragDirection) {
  fixture::TempDir dir;
  const auto pixels = stripes(640, 350);
  dir.write("ROSE.PCX", fixture::planar_picture(pixels));
  // A null line means that the printed coordinates are not checked for that case, only the status
  // and the icon.
  struct Case {
    int x1, y1, x2, y2;
    const char* line;
  };
  const Case cases[] = {
      {109, 52, 100, 50, "AREA CAPTURED: TCOL:[109] TROW:[052] BCOL:[100] BROW:[050]"},
      {5, 7, 5, 7, "AREA CAPTURED: TCOL:[005] TROW:[007] BCOL:[005] BROW:[007]"},
      {103, 10, 110, 12, nullptr},    // width 8, unaligned left
      {103, 10, 111, 12, nullptr},    // width 9
      {639, 349, 600, 300, nullptr},  // up to the bottom right corner
      {0, 0, 367, 349, nullptr},      // 368 wide fits at any height
      {0, 0, 639, 203, nullptr},      // 640 x 204: 65286 bytes
  };
  for (const Case& c : cases) {
    // The cases share one folder, so each run replaces the ROSE.ICN of the run before it.
    const auto r = run_glyphcut(
        {"--headless", "--select", select_arg(c.x1, c.y1, c.x2, c.y2), "ROSE"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.line != nullptr) {
      // The message keeps the corners in the order they were dragged, while the icon below must be
      // the same as for a drag from top left to bottom right.
      EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << r.out;
    }
    const Bytes icon = dir.read("ROSE.ICN");
    EXPECT_EQ(icon, expected_block(pixels, c.x1, c.y1, c.x2, c.y2))
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    if (c.x2 == 639 && c.y2 == 203) {
      EXPECT_EQ(icon.size(), 65286u);
    }
    if (c.x1 == 5) {
      EXPECT_EQ(icon.size(), 10u);
    }
  }
}

TEST(EndToEnd, ABoxTooLargeIsRefusedAndWritesNothing) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(640, 350, 3));
  // One row more than the largest box cut above: 6 + 4 * 80 * 205 = 65606 bytes, which no longer
  // fits in 16 bits, against 65286 for 204 rows.
  const auto r = run_glyphcut({"--headless", "--select", "0,0,639,204", "ROSE"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, std::string(kLoading) + "[ IMAGE SIZE IS TO LARGE ]\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("ROSE.ICN")));
}

// The extension given is dropped: ROSE.BMP reads ROSE.PCX and writes ROSE.ICN. Colour 12 is 1100
// in binary, so the 8 x 1 box gives 0xFF for planes 3 and 2 and 0x00 for planes 1 and 0.
TEST(EndToEnd, TheArgumentsBaseNamesBothFilesAndASecondArgumentIsIgnored) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(64, 64, 12));
  const auto r =
      run_glyphcut({"--headless", "--select", "0,0,7,0", "ROSE.BMP", "LILY"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("ROSE.ICN"), (Bytes{7, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("LILY.ICN")));
}

// The folder is empty, so the load fails before any selection. The reason and the program's
// closing message both appear on standard output, and the status is 2.
TEST(EndToEnd, APictureThatCannotBeLoadedStopsTheRun) {
  fixture::TempDir dir;
  const auto r = run_glyphcut({"--headless", "--select", "0,0,1,1", "ROSE"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out,
            std::string(kLoading) + "Error opening [ROSE.PCX]\n[ FAILED TO LOAD PCX IMAGE ]\n");
}

TEST(EndToEnd, ScriptedInputThatEndsBeforeTheReleaseSavesNothing) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(64, 64, 12));
  // The script moves to 5,5 and presses the button but has no release, so the selection never
  // completes. The run must end with an error instead of waiting for more input.
  dir.write("drag.txt",
            Bytes{'m', 'o', 'v', 'e', ' ', '5', ' ', '5', '\n', 'd', 'o', 'w', 'n', '\n'});
  const auto r = run_glyphcut({"--headless", "--events", "drag.txt", "ROSE"}, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("scripted input ended"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("ROSE.ICN")));
}

TEST(EndToEnd, TheScreenshotShowsThePictureInThePaletteColoursWithoutTheCursor) {
  fixture::TempDir dir;
  auto pixels = stripes(640, 350);
  dir.write("ROSE.PCX", fixture::planar_picture(pixels));
  const auto r = run_glyphcut(
      {"--headless", "--select", "10,10,20,20", "--screenshot", "shot.png", "ROSE"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  png_image image{};
  // libpng's simplified API needs the version set and the rest of the structure zeroed before the
  // read begins.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, dir.file("shot.png").c_str()));
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 350u);
  // Must come after the begin call, which fills in the format found in the file, and before
  // PNG_IMAGE_SIZE, which works out the buffer size from it. Here that is 640 * 350 * 3 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // The fixture's colour map is the standard one, which the EGA shows exactly.
  const auto& map = fixture::Header{}.colormap;
  // Samples a grid of points instead of every pixel. The assertions stop at the first wrong one,
  // so a bad picture does not print thousands of failures.
  for (int y = 0; y < 350; y += 7) {
    for (int x = 0; x < 640; x += 5) {
      const int c = pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      // Byte offset of the pixel in tightly packed rows of three bytes. The colour map is laid out
      // likewise, with colour c at 3 * c.
      const std::size_t at = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
      ASSERT_EQ(rgb[at], map[static_cast<std::size_t>(3 * c)]) << x << "," << y;
      ASSERT_EQ(rgb[at + 1], map[static_cast<std::size_t>(3 * c + 1)]) << x << "," << y;
      ASSERT_EQ(rgb[at + 2], map[static_cast<std::size_t>(3 * c + 2)]) << x << "," << y;
    }
  }
}

// Runs the program in this process, on a machine set up by the test: its drive, its memory.
struct InProcess {
  // Stays the first member because tests initialise the struct with braces from a configured
  // Machine. It outlives the run, so the console transcript can be read afterwards.
  pc::Machine machine;
  int status = -1;
  int run(const std::string& name, const std::array<int, 4>& box) {
    // The input is queued before the machine starts, since run() returns only when the program has
    // ended.
    core::push_script(machine.input(), core::select_script(box[0], box[1], box[2], box[3]));
    status = machine.run(core::kGlyphcut, {name}).status;
    return status;
  }
};

// On a drive in memory that fails as a disk does.
TEST(EndToEnd, AnIconThatWasNotSavedIsReportedAndTheOldOneSurvives) {
  // Each case switches on one fault. A null graphics_text means that no message is looked for from
  // the time the picture is on the screen; reason is the start of the final message.
  struct Case {
    const char* what;
    void (*arrange)(pc::FileFaults&);
    const char* graphics_text;  // printed while the picture is still on the screen
    const char* reason;
  };
  // The box 0,0 to 40,40 is 41 x 41 pixels and takes 6 + 4 * 6 * 41 = 990 bytes, so a write budget
  // of 10 runs out partway through the icon.
  const Case cases[] = {
      {"the folder refuses new files", [](pc::FileFaults& f) { f.fail_open_for_write = true; },
       " ERROR OPENING [", "[ CANNOT CREATE "},
      {"the disk fills up", [](pc::FileFaults& f) { f.write_budget = 10; }, nullptr,
       "[ ERROR WRITING "},
      {"the close fails", [](pc::FileFaults& f) { f.fail_close = true; }, nullptr,
       "[ ERROR WRITING "},
      {"the rename fails", [](pc::FileFaults& f) { f.fail_rename = true; }, nullptr,
       "[ ERROR WRITING "},
  };
  const Bytes picture = fixture::solid_picture(64, 64, 12);
  for (const Case& c : cases) {
    // A new drive for each case keeps faults from adding up. It is declared before p, so it is
    // destroyed after the machine that was given its address.
    pc::MemoryDrive drive(
        {{"ROSE.PCX", std::string(picture.begin(), picture.end())}, {"ROSE.ICN", "old"}});
    // The faults are set after the drive has been filled, so they affect the program's writes and
    // not the setup.
    c.arrange(drive.faults());
    InProcess p;
    p.machine.files().use_drive(&drive);
    EXPECT_EQ(p.run("ROSE", {0, 0, 40, 40}), 2) << c.what;
    const std::string& out = p.machine.console().transcript();
    if (c.graphics_text != nullptr) {
      EXPECT_NE(out.find(std::string(c.graphics_text) + "ROSE.ICN]\n"), std::string::npos) << out;
    }
    // The capture itself succeeds, so its line is printed even though the save then fails.
    EXPECT_NE(out.find("AREA CAPTURED: TCOL:[000] TROW:[000] BCOL:[040] BROW:[040]\n"),
              std::string::npos)
        << c.what;
    EXPECT_NE(out.find(std::string(c.reason) + "ROSE.ICN ] - [ NOTHING SAVED ]\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("has been saved"), std::string::npos) << c.what;
    // The old content must survive even when the fault comes after writing has begun, and the list
    // of names shows that no partial file remains beside it.
    EXPECT_EQ(*drive.file("ROSE.ICN"), "old") << c.what;
    EXPECT_EQ(drive.names(), (std::vector<std::string>{"ROSE.ICN", "ROSE.PCX"}))
        << c.what << ": no file left behind";
  }
}

TEST(EndToEnd, NoMemoryForTheIconBufferIsReported) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 5));
  dir.write("ROSE.ICN", Bytes{'o', 'l', 'd'});
  // Segments are 16 bytes apart, so 0x100 of them make 4096 bytes. The 640 x 101 box needs 6 + 4 *
  // 80 * 101 = 32326.
  InProcess p{pc::Machine(
      pc::MachineConfig{.heap_first_segment = 0x9000, .heap_end_segment = 0x9100})};  // 4 KiB
  // The program runs inside the test process, whose working folder is not the temporary one, so
  // the name carries the full path.
  EXPECT_EQ(p.run(dir.file("ROSE"), {0, 0, 639, 100}), 2);
  EXPECT_NE(p.machine.console().transcript().find(
                "[ INSUFFICIENT MEMORY TO CAPTURE THE ICON ] - [ NOTHING SAVED ]\n"),
            std::string::npos);
  EXPECT_EQ(dir.read("ROSE.ICN"), (Bytes{'o', 'l', 'd'}));
}

// A missing adapter gives status 1, unlike the load, capture and save failures above, which give
// 2.
TEST(EndToEnd, WithoutAGraphicsAdapterTheRunEndsWithStatusOne) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(8, 8, 5));
  InProcess p{pc::Machine(pc::MachineConfig{.ega = false})};
  EXPECT_EQ(p.run(dir.file("ROSE"), {0, 0, 1, 1}), 1);
  EXPECT_EQ(p.machine.console().transcript(), std::string(kLoading) + "No graphics card\n");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A sheet of boxes gives, file for file, the icons of the single cuts, beside the picture.
TEST(EndToEnd, ASheetOfBoxesGivesTheIconsOfTheSingleCuts) {
  fixture::TempDir dir;
  std::filesystem::create_directory(dir.path() / "art");
  dir.write("art/ROSE.PCX", fixture::planar_picture(stripes(640, 350)));
  // The boxes cover a reversed drag (UP), a single pixel (DOT), the right edge at full height
  // (EDGE), the 65286 byte block (WIDE) and an unaligned left side with a lower case name (odd_1).
  const std::vector<std::pair<std::string, std::string>> boxes = {
      {"STAR", "8,8,71,71"},     {"UP", "300,200,250,150"}, {"DOT", "5,7,5,7"},
      {"EDGE", "632,0,639,349"}, {"WIDE", "0,0,639,203"},   {"odd_1", "13,5,20,9"}};
  // The comment line and the blank line at the top must be skipped by the sheet reader; the count
  // of 6 icons below would show it if they were not.
  std::string text = "# name and box\n\n";
  for (const auto& [icon, box] : boxes) text += icon + " " + box + "\n";
  dir.write("boxes.txt", fixture::Bytes(text.begin(), text.end()));
  const auto sheet = run_glyphcut({"--sheet", "boxes.txt", "art/ROSE"}, dir.path());
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  // A sheet run prints the loading text alone on standard output. The summary of the icons goes to
  // the error stream.
  EXPECT_EQ(sheet.out, kLoading);
  EXPECT_NE(sheet.err.find("cut 6 icons from 'art/ROSE.PCX', each verified: STAR.ICN UP.ICN"),
            std::string::npos)
      << sheet.err;
  for (const auto& [icon, box] : boxes) {
    // Each single cut overwrites art/ROSE.ICN, so it is compared with the sheet's icon before the
    // next box is cut.
    const auto single = run_glyphcut({"--headless", "--select", box, "art/ROSE"}, dir.path());
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(dir.read("art/" + icon + ".ICN"), dir.read("art/ROSE.ICN")) << icon << " " << box;
  }
}

// A look before the cut: the screenshot that a cut would take, status 0, and nothing cut.
TEST(EndToEnd, AScreenshotWithoutABoxIsALookAtThePictureAndCutsNothing) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::planar_picture(stripes(640, 350)));
  const auto cut = run_glyphcut(
      {"--headless", "--select", "10,10,20,20", "--screenshot", "cut.png", "ROSE"}, dir.path());
  ASSERT_EQ(cut.status, 0) << cut.err;
  // The first run did save an icon. It has to go, or the check below that the look wrote none
  // would fail.
  std::filesystem::remove(dir.file("ROSE.ICN"));

  const auto look = run_glyphcut({"--headless", "--screenshot", "look.png", "ROSE"}, dir.path());
  EXPECT_EQ(look.status, 0) << look.err;
  // The files are compared byte for byte, so the look must take its picture at the same state of
  // the screen as the cut does.
  EXPECT_EQ(testing::slurp(dir.file("look.png")), testing::slurp(dir.file("cut.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("ROSE.ICN")));
  EXPECT_EQ(look.out, kLoading) << "the program's words up to the selection, and no more";
  EXPECT_NE(look.err.find("'look.png'; nothing was cut"), std::string::npos) << look.err;

  // A picture that cannot be shown still fails, with no screenshot.
  const auto missing = run_glyphcut({"--headless", "--screenshot", "lily.png", "LILY"}, dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no screenshot"), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("lily.png")));
}

TEST(EndToEnd, AScreenshotThatCannotBeWrittenOrTakenIsReported) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(16, 16, 4));
  // The picture loads and the area is selected, but the folder for the screenshot does not exist.
  // That alone must make the status 2.
  const auto unwritable = run_glyphcut(
      {"--headless", "--select", "0,0,3,3", "--screenshot", "no/such/dir/s.png", "ROSE"},
      dir.path());
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("the screenshot 'no/such/dir/s.png': cannot replace "
                                "'no/such/dir/s.png': no such file or folder"),
            std::string::npos)
      << unwritable.err;
  // Here the path is writable but LILY.PCX does not exist, so the run ends before there is a
  // screen to take. The message must tell this apart from a failed write.
  const auto never = run_glyphcut(
      {"--headless", "--select", "0,0,3,3", "--screenshot", "s.png", "LILY"}, dir.path());
  EXPECT_EQ(never.status, 2);
  EXPECT_NE(never.err.find("no screenshot: the run ended before the area selection began"),
            std::string::npos)
      << never.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("s.png")));
}

// A picture drawn with sprites whose boxes are known, in reading order.
struct SpriteSheetPicture {
  const char* what;
  std::vector<std::vector<int>> pixels;
  // Corners are x1, y1, x2, y2, both included. The position in the list decides the expected
  // number of the sprite, so the order matters.
  std::vector<std::array<int, 4>> boxes;
  std::size_t too_large = 0;  // how many of them no image block holds
};

// Both corners are included and must be given top left first, inside the grid: a reversed pair
// draws nothing, and there is no bounds check.
void fill_box(std::vector<std::vector<int>>& pixels, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
  }
}

std::vector<SpriteSheetPicture> sprite_sheet_pictures() {
  std::vector<SpriteSheetPicture> pictures;
  {
    // The whole screen on a ground of colour 1: an outline too large for one block, with a
    // dot in it that is part of it, corners that touch, a sprite of colour 0, two boxes that
    // touch at a side.
    SpriteSheetPicture p{"a screen with a sprite too large for one block",
                         std::vector(350, std::vector(640, 1)),
                         {},
                         1};
    fill_box(p.pixels, 10, 10, 409, 339, 4);
    // Filling the inside with the ground colour leaves an outline one pixel thick. Its box is 400
    // x 330, which takes 6 + 4 * 50 * 330 = 66006 bytes.
    fill_box(p.pixels, 11, 11, 408, 338, 1);
    fill_box(p.pixels, 200, 200, 201, 201, 5);
    fill_box(p.pixels, 450, 20, 450, 20, 2);
    fill_box(p.pixels, 451, 21, 451, 21, 2);
    fill_box(p.pixels, 500, 15, 530, 40, 0);
    fill_box(p.pixels, 560, 100, 579, 119, 6);
    fill_box(p.pixels, 580, 110, 600, 130, 7);
    // Eight fills give four boxes. The dot at 200,200 lies inside the outline, the pixels at
    // 450,20 and 451,21 join by a corner, and columns 579 and 580 join two blocks into 560 to 600.
    // The order is not by top edge alone: 500,15 follows 450,20 although it starts higher.
    p.boxes = {{10, 10, 409, 339}, {450, 20, 451, 21}, {500, 15, 530, 40}, {560, 100, 600, 130}};
    pictures.push_back(p);
  }
  {
    // The screen around a smaller picture is colour 0, which is no part of the picture: its
    // own edge is colour 5.
    SpriteSheetPicture p{
        "a picture smaller than the screen, on colour 5", std::vector(60, std::vector(100, 5)), {}};
    // This sprite has the same colour as the screen outside the picture, so colour 0 alone cannot
    // mark the background.
    fill_box(p.pixels, 10, 10, 19, 19, 0);
    fill_box(p.pixels, 30, 5, 45, 20, 12);
    // A sprite one pixel wide in the picture's last column, down to its last row. Its box must
    // stop at the picture's edge and not run on into the screen beyond.
    fill_box(p.pixels, 99, 50, 99, 59, 3);
    p.boxes = {{10, 10, 19, 19}, {30, 5, 45, 20}, {99, 50, 99, 59}};
    pictures.push_back(p);
  }
  {
    // Sprites of many sizes, each centred on the bottom of its cell of 20 x 20, the cells 4
    // apart from 2,3: the cells are the boxes.
    SpriteSheetPicture p{"sprites on a grid", std::vector(100, std::vector(200, 0)), {}};
    // Six cells to a row, so eleven sprites fill one row and five cells of the next.
    for (int i = 0; i < 11; ++i) {
      // Division comes before multiplication, so i / 6 * 24 steps by whole rows. For i = 8 the
      // cell starts at 50,27.
      const int left = 2 + i % 6 * 24, top = 3 + i / 6 * 24;
      // Widths shrink by even amounts, so centring leaves equal margins. For i = 8 the sprite is
      // 14 x 19 and covers 53,28 to 66,46.
      const int width = 20 - 2 * (i % 5), height = 20 - i % 7;
      fill_box(p.pixels, left + (20 - width) / 2, top + 20 - height,
               left + (20 - width) / 2 + width - 1, top + 19, 1 + i);
      // The expected box is the whole cell, not the tight outline of the sprite. For i = 8 that is
      // 50,27 to 69,46.
      p.boxes.push_back({left, top, left + 19, top + 19});
    }
    pictures.push_back(p);
  }
  return pictures;
}

// The sheet's lines that name a box, those commented out with "# " before them.
std::vector<std::string> named_boxes(const std::string& sheet) {
  std::vector<std::string> lines;
  std::istringstream in(sheet);
  for (std::string line; std::getline(in, line);) {
    const std::string text = line.starts_with("# ") ? line.substr(2) : line;
    // A box line is known by its shape, one space and three commas, as in "SPRITE01 10,10,19,19".
    // The line is kept with its "# ", so the caller can still see which boxes were left out.
    if (std::count(text.begin(), text.end(), ' ') == 1 &&
        std::count(text.begin(), text.end(), ',') == 3) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The sprites that --find-boxes finds are the ones drawn, and --sheet cuts its sheet as it
// stands: each icon the block of a box drawn, the boxes too large for one block left out.
TEST(EndToEnd, FindBoxesFindsTheSpritesDrawnAndItsSheetCutsThem) {
  for (const SpriteSheetPicture& p : sprite_sheet_pictures()) {
    SCOPED_TRACE(p.what);
    fixture::TempDir dir;
    dir.write("SPRITES.PCX", fixture::planar_picture(p.pixels));
    const auto found = run_glyphcut({"--find-boxes", "SPRITES"}, dir.path());
    ASSERT_EQ(found.status, 0) << found.err;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < p.boxes.size(); ++i) {
      const auto& b = p.boxes[i];
      // Numbers are padded to two digits, which makes each name exactly 8 characters long; the
      // substr below relies on that.
      const std::string line = "SPRITE" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) +
                               " " + select_arg(b[0], b[1], b[2], b[3]);
      const bool fits =
          core::icon_block_size(b[2] - b[0] + 1, b[3] - b[1] + 1) <= core::kLargestBlock;
      // A box too large keeps its number and is only commented out, so the sprites after it are
      // not renumbered: the outline is SPRITE01 and the next box still SPRITE02.
      expected.push_back(fits ? line : "# " + line);
    }
    EXPECT_EQ(named_boxes(found.out), expected) << found.out;
    if (p.too_large > 0) {
      EXPECT_NE(found.err.find("1 is too large for one image block"), std::string::npos)
          << found.err;
    }

    // The output is saved unchanged, so whatever else --find-boxes prints there must also be
    // acceptable to the sheet reader.
    dir.write("boxes.txt", Bytes(found.out.begin(), found.out.end()));
    const auto cut = run_glyphcut({"--sheet", "boxes.txt", "SPRITES"}, dir.path());
    ASSERT_EQ(cut.status, 0) << cut.err;
    for (std::size_t i = 0; i < p.boxes.size(); ++i) {
      const auto& b = p.boxes[i];
      // Takes the 8 character name from the expected line, stepping over "# " when the box was
      // commented out.
      const std::string icon = expected[i].substr(expected[i][0] == '#' ? 2 : 0, 8) + ".ICN";
      if (expected[i][0] == '#') {
        // The sheet run still ends with status 0, and the missing file shows that the commented
        // box was skipped, not cut or reported as an error.
        EXPECT_FALSE(std::filesystem::exists(dir.file(icon))) << icon;
      } else {
        EXPECT_EQ(dir.read(icon), expected_block(p.pixels, b[0], b[1], b[2], b[3])) << icon;
      }
    }
  }
}

}  // namespace
}  // namespace host
