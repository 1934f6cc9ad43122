// The real window on an X server of the test's own: a drag with the X server's pointer cuts
// the icon that the headless run cuts for the same corners, the window shows the screen's
// own colours, and closing it or a signal saves nothing.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/process.h"
#include "screen/status.h"
#include "tool/pcx_fixture.h"
#include "window/x_session.h"

namespace window {
namespace {

using namespace std::chrono_literals;
using fixture::Bytes;
using testing::Command;
using testing::Glyphcut;
using testing::Image;
using testing::Milliseconds;
using testing::Rect;
using testing::XServer;

// Where the pointer rests when a test looks at the whole window: over a block of one colour
// that is neither black nor white, so the arrow shows there.
constexpr int kParkX = 400, kParkY = 120;

// Colour (x / 3 + y) % 16 at (x, y), so that every box has a block of its own, with a red
// block under the parked pointer.
std::vector<std::vector<int>> picture() {
  std::vector<std::vector<int>> pixels(350, std::vector<int>(640));
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool under_pointer =
          x >= kParkX - 8 && x < kParkX + 24 && y >= kParkY - 8 && y < kParkY + 24;
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
          under_pointer ? 4 : (x / 3 + y) % 16;
    }
  }
  return pixels;
}

// The picture as the EGA shows it: the fixture's colour map is the standard one.
Image shown(const std::vector<std::vector<int>>& pixels) {
  const auto& map = fixture::Header{}.colormap;
  Image image{640, 350, {}};
  for (const auto& row : pixels) {
    for (const int c : row) {
      const auto at = static_cast<std::size_t>(3 * c);
      image.rgb.push_back(
          static_cast<std::uint32_t>(map[at] << 16 | map[at + 1] << 8 | map[at + 2]));
    }
  }
  return image;
}

Image read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return {};
  Image image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    image.rgb.push_back(
        static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]));
  }
  return image;
}

std::string corners(int x1, int y1, int x2, int y2) {
  return std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
         std::to_string(y2);
}

std::set<std::string> listing(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// What a headless run prints and saves for `args` (without --headless), in a folder of its
// own with the test's picture as ROSE.PCX.
struct Headless {
  host::testing::Outcome outcome;
  Bytes icon;  // empty if none was saved
};
Headless run_headless(const std::vector<std::string>& args) {
  fixture::TempDir other;
  other.write("ROSE.PCX", fixture::planar_picture(picture()));
  std::vector<std::string> headless_args = {"--headless"};
  headless_args.insert(headless_args.end(), args.begin(), args.end());
  auto outcome = host::testing::run_glyphcut(headless_args, other.path());
  return {outcome, other.read("ROSE.ICN")};
}

// An icon file of width x height in 16 diagonal bands of colour, 0 at the top left corner and
// 15 at the bottom right.
Bytes banded_icon(int width, int height) {
  const auto word = [](Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
  };
  Bytes block;
  word(block, width - 1);
  word(block, height - 1);
  const int row_bytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      Bytes bits(static_cast<std::size_t>(row_bytes));
      for (int x = 0; x < width; ++x) {
        const int colour = std::min(15, (x + y) * 16 / (width + height - 1));
        if ((colour >> plane & 1) != 0) {
          bits[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
      block.insert(block.end(), bits.begin(), bits.end());
    }
  }
  word(block, 0);
  return block;
}

// Waits until the window's inside shows `icon` with each pixel a square of `scale`; returns
// how many window pixels did not, at the last look.
int wrong_pixels(const XServer& desktop, const Rect& area, const Image& icon, int scale) {
  int wrong = 0;
  testing::wait_until(
      [&] {
        const Image seen = desktop.grab(area);
        wrong = seen.rgb.empty() ? area.width * area.height : 0;
        for (int y = 0; y < area.height && !seen.rgb.empty(); ++y) {
          for (int x = 0; x < area.width; ++x) {
            wrong += seen.at(x, y) != icon.at(x / scale, y / scale);
          }
        }
        return wrong == 0;
      },
      10s, 20ms);
  return wrong;
}

// The cut window's inside at scale 1 without its status line, the 20 rows below the screen.
Rect picture_of(Rect window) {
  window.height -= screen::status_height(1);
  return window;
}
Rect status_line_of(const Rect& window) {
  return {window.x, window.y + 350, window.width, screen::status_height(1)};
}

// At scale 1 the window's inside is the screen, pixel for pixel, and the status line.
::testing::AssertionResult one_to_one(const Rect& area) {
  if (area.width == 640 && area.height == 350) return ::testing::AssertionSuccess();
  if (area.width == 0) return ::testing::AssertionFailure() << "the window went away";
  return ::testing::AssertionFailure() << "the window's inside is " << area.width << "x"
                                       << area.height + screen::status_height(1) << ", not 640x370";
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.running()) << desktop.problem();
    dir.write("ROSE.PCX", fixture::planar_picture(pixels));
  }

  // What the headless run prints and saves for the same corners.
  static Headless headless(int x1, int y1, int x2, int y2) {
    return run_headless({"--select", corners(x1, y1, x2, y2), "ROSE"});
  }

  // Points the X server's pointer at a pixel of the window's inside.
  bool point_at(const Rect& area, int px, int py) const {
    return desktop.move_pointer(area.x + px, area.y + py);
  }

  // Waits until the window shows the picture with the program's arrow at px,py and nowhere
  // else: the program has taken the pointer's move and waits for the button.
  bool arrow_at(const Rect& area, int px, int py) const {
    const Image on_screen = shown(pixels);
    const Rect arrow{px, py, 16, 16};
    return testing::wait_until(
        [&] {
          const Image seen = desktop.grab(area);
          return compare(seen, on_screen, arrow).count == 0 && compare(seen, on_screen).count > 0;
        },
        10s, 10ms);
  }

  // Presses the button at 100,100 of a window at scale 1 and moves to 300,200; says whether
  // the box showed.
  ::testing::AssertionResult drag_from_100_100(const Rect& area) const {
    if (!point_at(area, 100, 100)) return ::testing::AssertionFailure() << "xdotool failed";
    if (!arrow_at(area, 100, 100)) {
      return ::testing::AssertionFailure() << "the arrow never came to the pointer";
    }
    if (!desktop.press()) return ::testing::AssertionFailure() << "xdotool failed";
    std::this_thread::sleep_for(30ms);  // a hand's pause between the press and the pull
    if (!point_at(area, 300, 200)) return ::testing::AssertionFailure() << "xdotool failed";
    // The drag is under way once the box's top edge shows, away from both its ends.
    const Image on_screen = shown(pixels);
    const Rect edge{area.x + 120, area.y + 100, 160, 1};
    const bool boxed = testing::wait_until(
        [&] {
          const Image row = desktop.grab(edge);
          for (int i = 0; i < edge.width && !row.rgb.empty(); ++i) {
            if (row.at(i, 0) != on_screen.at(edge.x - area.x + i, 100)) return true;
          }
          return false;
        },
        10s, 10ms);
    if (!boxed) return ::testing::AssertionFailure() << "no box on the screen";
    return ::testing::AssertionSuccess();
  }

  // Pulls a box from x1,y1 to x2,y2 of a window at scale 1 and lets go, at a hand's pace.
  ::testing::AssertionResult pull_box(const Rect& area, int x1, int y1, int x2, int y2) const {
    if (!point_at(area, x1, y1)) return ::testing::AssertionFailure() << "xdotool failed";
    if (!arrow_at(area, x1, y1)) {
      return ::testing::AssertionFailure() << "the arrow never came to " << x1 << "," << y1;
    }
    bool done = desktop.press();
    for (int i = 1; i <= 4 && done; ++i) {
      std::this_thread::sleep_for(30ms);
      done = point_at(area, x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4);
    }
    std::this_thread::sleep_for(30ms);
    if (!done || !desktop.release()) return ::testing::AssertionFailure() << "xdotool failed";
    return ::testing::AssertionSuccess();
  }

  const std::vector<std::vector<int>> pixels = picture();
  XServer desktop;
  fixture::TempDir dir;
};

TEST_F(RealWindow, ADragWithTheDesktopPointerCutsTheHeadlessIcon) {
  struct Case {
    const char* what;
    int x1, y1;  // where the button goes down, in window pixels
    int x2, y2;  // where it comes up
    int cut_x2, cut_y2;
    Milliseconds step;  // between the pointer's actions
  };
  const Case cases[] = {
      {"down and right", 100, 50, 140, 90, 140, 90, 30ms},
      {"up and left", 300, 200, 201, 131, 201, 131, 30ms},
      {"released beyond the window's corner", 500, 250, 700, 420, 639, 349, 30ms},
      {"a flick: the pointer moves on as the button goes down", 100, 50, 120, 80, 120, 80, 0ms},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("ROSE.ICN"));
    Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = picture_of(desktop.client_area(w));
    ASSERT_TRUE(one_to_one(area)) << c.what;
    ASSERT_LT(area.x + c.x2, 1280) << c.what << ": the window leaves no room beyond it";
    ASSERT_LT(area.y + c.y2, 1024) << c.what << ": the window leaves no room beyond it";
    ASSERT_TRUE(point_at(area, c.x1, c.y1));
    ASSERT_TRUE(arrow_at(area, c.x1, c.y1)) << c.what << ": the arrow never came to the pointer";
    ASSERT_TRUE(desktop.press());
    // The steps are part of the input, a hand's pace between its actions (none in a flick),
    // not waits for the program.
    for (int i = 1; i <= 4; ++i) {
      std::this_thread::sleep_for(c.step);
      ASSERT_TRUE(point_at(area, c.x1 + (c.x2 - c.x1) * i / 4, c.y1 + (c.y2 - c.y1) * i / 4));
    }
    std::this_thread::sleep_for(c.step);
    ASSERT_TRUE(desktop.release());
    const bool dragged_in_the_window = !desktop.title(w).empty();
    EXPECT_EQ(run.wait(10s), 0) << c.what << ": " << run.err()
                                << (dragged_in_the_window ? "" : "the window went away");

    const Headless expected = headless(c.x1, c.y1, c.cut_x2, c.cut_y2);
    ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
    EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon) << c.what;
    EXPECT_EQ(run.out(), expected.outcome.out) << c.what;
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ROSE.ICN", "ROSE.PCX"})) << c.what;
  }
}

// The keyboard pointer: a whole selection made with keys alone, to the pixel.
TEST_F(RealWindow, ArrowsAndSpaceAloneCutTheHeadlessIcon) {
  Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  ASSERT_TRUE(desktop.focus(w));
  const auto repeat = [](const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), key);
  };
  // Into the top left corner, wherever the pointer was: the screen's edges stop it.
  ASSERT_TRUE(desktop.keys(repeat("shift+Left", 81)));
  ASSERT_TRUE(desktop.keys(repeat("shift+Up", 45)));
  // To 100,50 in steps of 8 and of 1, then a box to 140,90 with Space held; the desktop's
  // key repeat, as a held key sends it, neither releases the button nor presses it again.
  ASSERT_TRUE(desktop.keys(repeat("shift+Right", 12)));
  ASSERT_TRUE(desktop.keys(repeat("Right", 4)));
  ASSERT_TRUE(desktop.keys(repeat("shift+Down", 6)));
  ASSERT_TRUE(desktop.keys(repeat("Down", 2)));
  ASSERT_TRUE(desktop.key_down("space"));
  ASSERT_TRUE(desktop.key_down("space"));
  ASSERT_TRUE(desktop.keys(repeat("shift+Right", 5)));
  ASSERT_TRUE(desktop.keys(repeat("shift+Down", 5)));
  ASSERT_TRUE(desktop.key_up("space"));
  EXPECT_EQ(run.wait(10s), 0) << run.err();

  const Headless expected = headless(100, 50, 140, 90);
  ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
  EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon);
  EXPECT_EQ(run.out(), expected.outcome.out);
}

// One pointer for the mouse and the keys: the box cut on release is the one shown, whether the
// last move came from the keys or the mouse, and the mouse moves on from where the keys left
// the pointer.
TEST_F(RealWindow, TheMouseAndTheArrowsMoveOnePointer) {
  struct Case {
    const char* what;
    int nudge_x, nudge_y;  // the mouse, after the keys
    int cut_x2, cut_y2;
  };
  const Case cases[] = {
      {"released after the keys", 0, 0, 263, 163},
      {"a mouse nudge after the keys", 5, -2, 268, 161},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.file("ROSE.ICN"));
    Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = picture_of(desktop.client_area(w));
    ASSERT_TRUE(one_to_one(area)) << c.what;
    ASSERT_TRUE(point_at(area, 200, 100));
    ASSERT_TRUE(arrow_at(area, 200, 100)) << c.what << ": the arrow never came to the pointer";
    ASSERT_TRUE(desktop.press());
    std::this_thread::sleep_for(30ms);
    ASSERT_TRUE(point_at(area, 230, 130));
    std::this_thread::sleep_for(30ms);
    ASSERT_TRUE(point_at(area, 260, 160));
    ASSERT_TRUE(desktop.keys({"Right", "Right", "Right", "Down", "Down", "Down"}));
    if (c.nudge_x != 0 || c.nudge_y != 0) {
      ASSERT_TRUE(point_at(area, 260 + c.nudge_x, 160 + c.nudge_y));
    }
    ASSERT_TRUE(desktop.release());
    EXPECT_EQ(run.wait(10s), 0) << c.what << ": " << run.err();

    const Headless expected = headless(200, 100, c.cut_x2, c.cut_y2);
    ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
    EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon) << c.what;
    EXPECT_EQ(run.out(), expected.outcome.out) << c.what;
  }
}

// Escape (or Backspace) while a box is pulled abandons it: nothing is saved, and the program
// starts again in the same window, where the next box cuts. Escape with no box ends the run.
TEST_F(RealWindow, EscapeAbandonsTheBoxOrEndsTheRun) {
  struct Case {
    const char* what;
    const char* key;
    bool pulling;
  };
  const Case cases[] = {
      {"Escape mid-drag", "Escape", true},
      {"Backspace mid-drag", "BackSpace", true},
      {"Escape with no box", "Escape", false},
  };
  const Bytes old{'o', 'l', 'd'};
  desktop.watch_maps();
  for (const Case& c : cases) {
    dir.write("ROSE.ICN", old);
    const int maps_before = desktop.maps_seen();
    Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = picture_of(desktop.client_area(w));
    ASSERT_TRUE(one_to_one(area)) << c.what;
    if (!c.pulling) {
      ASSERT_TRUE(desktop.keys({c.key}));
      EXPECT_EQ(run.wait(10s), 2) << c.what;
      EXPECT_NE(run.err().find("Escape was pressed; nothing was saved"), std::string::npos)
          << c.what << ": " << run.err();
      EXPECT_EQ(dir.read("ROSE.ICN"), old) << c.what;
      EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ROSE.ICN", "ROSE.PCX"})) << c.what;
      continue;
    }
    ASSERT_TRUE(drag_from_100_100(area)) << c.what;
    ASSERT_TRUE(desktop.keys({c.key}));
    ASSERT_TRUE(desktop.release());
    // The fresh run shows the picture with the arrow alone, without the box.
    ASSERT_TRUE(point_at(area, 30, 20));
    ASSERT_TRUE(arrow_at(area, 30, 20)) << c.what << ": the program did not start again";
    EXPECT_EQ(desktop.find_window("GLYPHCUT"), w) << c.what;
    EXPECT_EQ(dir.read("ROSE.ICN"), old) << c.what;
    ASSERT_TRUE(pull_box(area, 30, 20, 90, 70)) << c.what;
    EXPECT_EQ(run.wait(10s), 0) << c.what << ": " << run.err();
    EXPECT_EQ(desktop.maps_seen() - maps_before, 1) << c.what << ": the window was opened again";

    const Headless expected = headless(30, 20, 90, 70);
    ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
    EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon) << c.what;
    EXPECT_TRUE(run.out().ends_with(expected.outcome.out)) << c.what << ": " << run.out();
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ROSE.ICN", "ROSE.PCX"})) << c.what;
  }
}

// The program refuses a picture of 256 colours and waits for a key. L and G are the window's
// own: each shows its overlay and takes it away again while the program goes on waiting,
// which a key passed on would have ended. Enter answers it.
TEST_F(RealWindow, TheOverlaysKeysDoNotAnswerTheProgramsKeyWait) {
  const Bytes refused = fixture::Header{.bits_per_pixel = 8, .planes = 1}.bytes();
  dir.write("ROSE.PCX", refused);
  Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  const Rect area = picture_of(desktop.client_area(w));
  ASSERT_TRUE(one_to_one(area));
  ASSERT_TRUE(desktop.move_pointer(0, 0));  // off the window, where it moves nothing
  // The program's message, white on black.
  Image message;
  ASSERT_TRUE(testing::wait_until(
      [&] {
        message = desktop.grab(area);
        return std::set<std::uint32_t>(message.rgb.begin(), message.rgb.end()).size() > 1;
      },
      10s, 20ms))
      << "the message never showed";
  for (const char* key : {"l", "g"}) {
    ASSERT_TRUE(desktop.keys({key}));
    EXPECT_TRUE(testing::wait_until([&] { return compare(desktop.grab(area), message).count > 0; },
                                    10s, 20ms))
        << key << " showed nothing";
    ASSERT_TRUE(desktop.keys({key}));
    EXPECT_TRUE(testing::wait_until([&] { return compare(desktop.grab(area), message).count == 0; },
                                    10s, 20ms))
        << key << " again did not take its overlay away: the wait ended";
    EXPECT_TRUE(run.running()) << key << ": " << run.err();
  }
  ASSERT_TRUE(desktop.keys({"Return"}));
  const std::optional<int> status = run.wait(10s);

  fixture::TempDir other;
  other.write("ROSE.PCX", refused);
  const auto expected =
      host::testing::run_glyphcut({"--headless", "--select", "0,0,1,1", "ROSE"}, other.path());
  EXPECT_EQ(status, expected.status) << run.err();
  EXPECT_EQ(run.out(), expected.out);
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ROSE.PCX"}));
}

// A click that only brings the window back to the front is not a press: nothing is cut and
// the program still waits for its box, which a later drag cuts.
TEST_F(RealWindow, AClickThatBringsTheWindowBackIsNotAPress) {
  struct Case {
    const char* what;
    bool root;        // the root has the focus, not another window
    bool with_focus;  // the focus comes back with the click, as a window manager gives it
  };
  const Case cases[] = {
      {"another window had the focus", false, true},
      {"the root had the focus, and nothing gives it back", true, false},
  };
  const ::Window other = desktop.other_window({0, 0, 100, 100});
  ASSERT_NE(other, 0u);
  for (const Case& c : cases) {
    dir.write("ROSE.ICN", Bytes{'o', 'l', 'd'});
    Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = picture_of(desktop.client_area(w));
    ASSERT_TRUE(one_to_one(area)) << c.what;
    ASSERT_TRUE(desktop.focus(w)) << c.what;
    ASSERT_TRUE(point_at(area, 100, 50));
    ASSERT_TRUE(arrow_at(area, 100, 50)) << c.what << ": the arrow never came to the pointer";
    desktop.set_focus(c.root ? DefaultRootWindow(desktop.display()) : other);
    ASSERT_TRUE(desktop.click(c.with_focus ? w : 0)) << c.what;
    // A press and a release would have cut a box of one pixel, and the window would be gone.
    ASSERT_TRUE(point_at(area, 30, 20));
    ASSERT_TRUE(arrow_at(area, 30, 20)) << c.what << ": the click was taken for a press";
    EXPECT_TRUE(run.running()) << c.what;
    EXPECT_EQ(dir.read("ROSE.ICN"), (Bytes{'o', 'l', 'd'})) << c.what;
    std::this_thread::sleep_for(500ms);  // a hand's pause between the click and the drag
    ASSERT_TRUE(pull_box(area, 30, 20, 90, 70)) << c.what;
    EXPECT_EQ(run.wait(10s), 0) << c.what << ": " << run.err();

    const Headless expected = headless(30, 20, 90, 70);
    ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
    EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon) << c.what;
    EXPECT_EQ(run.out(), expected.outcome.out) << c.what;
  }
}

// The icon viewer with --no-aspect shows what --to-png writes, each pixel a square of the
// scale.
TEST_F(RealWindow, TheViewerShowsTheIconAsItsPngHasIt) {
  const auto cut = host::testing::run_glyphcut(
      {"--headless", "--select", "300,200,250,150", "ROSE"}, dir.path());
  ASSERT_EQ(cut.status, 0) << cut.err;
  const auto png = host::testing::run_glyphcut(
      {"--to-png", "ROSE.ICN", "rose.png", "--palette", "ROSE.PCX"}, dir.path());
  ASSERT_EQ(png.status, 0) << png.err;
  const Image icon = read_png(dir.file("rose.png"));
  ASSERT_EQ(icon.width, 51);

  Glyphcut run(desktop,
               {"--view", "ROSE.ICN", "--palette", "ROSE.PCX", "--scale", "3", "--no-aspect"},
               dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  EXPECT_EQ(desktop.title(w), "GLYPHCUT - ROSE.ICN - 51 x 51 in the colours of ROSE.PCX");
  const Rect area = desktop.client_area(w);
  ASSERT_EQ(area.width, 153);
  ASSERT_EQ(area.height, 153);
  EXPECT_EQ(wrong_pixels(desktop, area, icon, 3), 0) << "window pixels that are not the PNG's";
  ASSERT_TRUE(desktop.close(w));
  EXPECT_EQ(run.wait(10s), 0) << run.err();
}

TEST_F(RealWindow, AtScaleOneTheWindowShowsTheScreenshotsPixelsAndTheArrowAtThePointer) {
  fixture::TempDir other;
  other.write("ROSE.PCX", fixture::planar_picture(pixels));
  const auto shot = host::testing::run_glyphcut(
      {"--headless", "--select", "0,0,1,1", "--screenshot", "shot.png", "ROSE"}, other.path());
  ASSERT_EQ(shot.status, 0) << shot.err;
  const Image screenshot = read_png(other.file("shot.png"));
  ASSERT_EQ(screenshot.width, 640);
  ASSERT_EQ(screenshot.height, 350);

  Glyphcut run(desktop, {"--window", "--scale", "1", "--no-aspect", "ROSE"}, dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  EXPECT_EQ(desktop.title(w).rfind("GLYPHCUT - ROSE.PCX", 0), 0u) << desktop.title(w);
  const Rect area = picture_of(desktop.client_area(w));
  ASSERT_TRUE(one_to_one(area));
  ASSERT_TRUE(point_at(area, kParkX, kParkY));

  const Rect arrow{kParkX, kParkY, 16, 16};
  Image seen;
  testing::wait_until(
      [&] {
        seen = desktop.grab(area);
        return compare(seen, screenshot, arrow).count == 0 && compare(seen, screenshot).count > 0;
      },
      10s, 20ms);
  EXPECT_EQ(compare(seen, screenshot, arrow).count, 0)
      << describe(compare(seen, screenshot, arrow));
  // Over the red block the arrow's black outline and white inside are the only black and white.
  int black = 0, white = 0;
  for (int y = arrow.y; y < arrow.y + arrow.height; ++y) {
    for (int i = arrow.x; i < arrow.x + arrow.width; ++i) {
      black += seen.rgb.empty() ? 0 : seen.at(i, y) == 0x000000;
      white += seen.rgb.empty() ? 0 : seen.at(i, y) == 0xFFFFFF;
    }
  }
  EXPECT_GT(black, 0) << "no arrow at the pointer";
  EXPECT_GT(white, 0) << "no arrow at the pointer";
  if (!seen.rgb.empty()) {
    EXPECT_EQ(seen.at(kParkX, kParkY), 0x000000u) << "the tip is the hot spot";
  }

  ASSERT_TRUE(desktop.close(w)) << "the window went away";
  EXPECT_EQ(run.wait(10s), 2) << run.err();
}

// The status line below the screen shows the box being pulled, in the warning colour where
// one image block cannot hold it, and says so when the program waits for a key.
TEST_F(RealWindow, TheStatusLineShowsTheBoxAndTheKeyWaitInTheirColours) {
  dir.write("DEEP.PCX", fixture::Header{.bits_per_pixel = 8, .planes = 1}.bytes());
  struct Case {
    const char* what;
    const char* picture;
    int x2, y2;  // where a drag from 10,10 goes; none for 0,0
    screen::Tone tone;
  };
  const Case cases[] = {
      {"a box that one block holds", "ROSE", 200, 150, screen::Tone::box},
      {"a box too large for one block", "ROSE", 600, 300, screen::Tone::warning},
      {"a 256-colour picture refused, and a key awaited", "DEEP", 0, 0, screen::Tone::wait},
  };
  const auto count = [](const Image& image, screen::Tone tone) {
    return std::count(image.rgb.begin(), image.rgb.end(),
                      screen::kStatusRgb[screen::colour_of(tone)]);
  };
  for (const Case& c : cases) {
    Glyphcut run(desktop, {"--scale", "1", "--no-aspect", c.picture}, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect window = desktop.client_area(w);
    ASSERT_TRUE(one_to_one(picture_of(window))) << c.what;
    if (c.x2 > 0) {
      ASSERT_TRUE(point_at(window, 10, 10));
      ASSERT_TRUE(arrow_at(picture_of(window), 10, 10)) << c.what;
      ASSERT_TRUE(desktop.press());
      ASSERT_TRUE(point_at(window, c.x2, c.y2));
    }
    Image line;
    testing::wait_until(
        [&] {
          line = desktop.grab(status_line_of(window));
          return count(line, c.tone) > 0;
        },
        10s, 20ms);
    EXPECT_GT(count(line, c.tone), 100) << c.what << ": no words in the tone's colour";
    EXPECT_EQ(desktop.title(w), std::string("GLYPHCUT - ") + c.picture + ".PCX")
        << c.what << ": the title stays short";
    for (const auto other :
         {screen::Tone::keys, screen::Tone::box, screen::Tone::wait, screen::Tone::warning}) {
      if (other != c.tone) {
        EXPECT_EQ(count(line, other), 0) << c.what;
      }
    }
    ASSERT_TRUE(desktop.close(w)) << c.what << ": the window went away";
    EXPECT_EQ(run.wait(10s), 2) << c.what << ": " << run.err();
    if (c.x2 > 0) {
      ASSERT_TRUE(desktop.release());
    }
  }
}

TEST_F(RealWindow, EndingTheRunMidDragSavesNothingAndLeavesTheOldIcon) {
  struct Case {
    const char* what;
    int signal;  // 0: the window is closed
    const char* message;
  };
  const Case cases[] = {
      {"closed", 0, "the window was closed; nothing was saved"},
      {"Ctrl+C", SIGINT, "interrupted; nothing was saved"},
      {"SIGTERM", SIGTERM, "interrupted; nothing was saved"},
  };
  for (const Case& c : cases) {
    dir.write("ROSE.ICN", Bytes{'o', 'l', 'd'});
    Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = picture_of(desktop.client_area(w));
    ASSERT_TRUE(one_to_one(area)) << c.what;
    EXPECT_TRUE(drag_from_100_100(area)) << c.what;

    if (c.signal == 0) {
      ASSERT_TRUE(desktop.close(w)) << c.what << ": the window went away";
    } else {
      ::kill(run.pid(), c.signal);
    }
    EXPECT_EQ(run.wait(10s), 2) << c.what;
    EXPECT_NE(run.err().find(c.message), std::string::npos) << c.what << ": " << run.err();
    EXPECT_EQ(dir.read("ROSE.ICN"), (Bytes{'o', 'l', 'd'})) << c.what;
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ROSE.ICN", "ROSE.PCX"})) << c.what;
    ASSERT_TRUE(desktop.release());
  }
}

// The X server dies under the window, mid-drag: the run ends with a word of its own, as one
// that saved nothing, and nothing is lost or left behind.
TEST_F(RealWindow, TheDisplayGoingAwayMidDragSavesNothingAndLeavesTheOldIcon) {
  dir.write("ROSE.ICN", Bytes{'o', 'l', 'd'});
  Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  const Rect area = picture_of(desktop.client_area(w));
  ASSERT_TRUE(one_to_one(area));
  ASSERT_TRUE(drag_from_100_100(area));
  ASSERT_TRUE(desktop.crash());
  EXPECT_EQ(run.wait(10s), 2) << run.err();
  EXPECT_EQ(run.err(), "glyphcut: the display went away; nothing was saved\n");
  EXPECT_EQ(dir.read("ROSE.ICN"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ROSE.ICN", "ROSE.PCX"}));
}

// Waiting for the button, the process sleeps until the desktop has something for it, and a
// signal still wakes it to end the run at once.
TEST_F(RealWindow, WaitingForTheButtonTheProcessSleepsAndASignalWakesIt) {
  Glyphcut run(desktop, {"--scale", "1", "--no-aspect", "ROSE"}, dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  const Rect area = picture_of(desktop.client_area(w));
  ASSERT_TRUE(one_to_one(area));
  ASSERT_TRUE(point_at(area, kParkX, kParkY));
  const Image on_screen = shown(pixels);
  ASSERT_TRUE(testing::wait_until(
      [&] {
        return compare(desktop.grab(area), on_screen, {kParkX, kParkY, 16, 16}).count == 0;
      },
      10s, 20ms))
      << "the picture never showed";

  // Once the window's own timers (a frame held back, the title's hint) have run out, nothing
  // wakes the process: a whole second passes without a wake-up, which a loop that polls never
  // gives. A busy loop uses all of a core that it can get, half of one or more even beside two
  // other busy processes on two cores; a blocked process about 1%. Time on the CPU does not
  // grow when others hold the cores, so a busy machine cannot push a sleeping process past a
  // quarter of one.
  const double cpu_before = run.cpu_seconds();
  const long wakeups_before = testing::wakeups(run.pid());
  const auto began = testing::Clock::now();
  long wakeups = wakeups_before;
  auto quiet_since = began;
  const bool slept = testing::wait_until(
      [&] {
        if (const long now = testing::wakeups(run.pid()); now != wakeups) {
          wakeups = now;
          quiet_since = testing::Clock::now();
        }
        return testing::Clock::now() - quiet_since >= 1s;
      },
      30s, 50ms);
  const double seconds = std::chrono::duration<double>(testing::Clock::now() - began).count();
  const double share = (run.cpu_seconds() - cpu_before) / seconds;
  std::printf(
      "waiting for the button for %.1f s, the process woke %ld times and used %.1f%% "
      "of a core\n",
      seconds, wakeups - wakeups_before, 100 * share);
  ASSERT_GE(wakeups_before, 0) << "cannot read the process's wake-ups";
  EXPECT_TRUE(slept) << static_cast<double>(wakeups - wakeups_before) / seconds
                     << " wake-ups a second while waiting: a loop that polls";
  EXPECT_LT(share, 0.25) << "of a core while waiting: a busy loop";

  // Asleep, with nothing due: only the signal can wake it.
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.wait(10s), 2) << "still asleep";
  EXPECT_NE(run.err().find("interrupted; nothing was saved"), std::string::npos) << run.err();
}

TEST_F(RealWindow, AScriptedSelectionPlaysInTheWindowWhateverThePointerDoes) {
  desktop.watch_maps();
  Glyphcut run(desktop, {"--window", "--select", "30,20,90,70", "ROSE"}, dir.path());
  const ::Window w = run.wait_for_window(desktop);
  ASSERT_NE(w, 0u) << "no window; " << run.err();
  EXPECT_EQ(desktop.wm_class(w), "glyphcut.glyphcut") << "the desktop entry's StartupWMClass";
  const Rect area = desktop.client_area(w);
  // A drag of the desktop's own, elsewhere, while the script plays.
  ASSERT_TRUE(desktop.move_pointer(area.x + area.width / 2, area.y + area.height / 2));
  ASSERT_TRUE(desktop.press());
  ASSERT_TRUE(desktop.move_pointer(area.x + area.width - 5, area.y + area.height - 5));
  ASSERT_TRUE(desktop.release());
  // The script plays for about three seconds, at a person's pace; ten times that is a hang.
  EXPECT_EQ(run.wait(30s), 0) << run.err();
  EXPECT_EQ(desktop.maps_seen(), 1) << "the window opens once, and is never replaced";

  const Headless expected = headless(30, 20, 90, 70);
  ASSERT_EQ(expected.outcome.status, 0) << expected.outcome.err;
  EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon);
  EXPECT_EQ(run.out(), expected.outcome.out);
}

// A display that is named but does not answer. The program says so at once, naming it with
// SDL's reason, and runs headless as it would without one; where a window was asked for, or an
// icon to view, it fails. It never waits for a mouse in a window that nobody can see.
TEST(AWindowThatCannotOpen, RunsHeadlessOrFailsAtOnceNamingTheDisplay) {
  const std::string dead = testing::unused_display();
  const fixture::TempDir runtime;  // where Wayland's sockets would be: none is there
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
  const Env x11 = {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", std::nullopt}};
  struct Case {
    const char* what;
    Env env;
    std::string display;  // as the message names it
    std::vector<std::string> args;
    bool headless;  // false: a failure, status 2
  };
  const std::vector<std::string> select = {"--select", "30,20,90,70", "ROSE"};
  const Case cases[] = {
      {"an X display that no server holds", x11, dead, select, true},
      {"a Wayland socket that does not exist",
       {{"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", "wayland-gone"},
        {"XDG_RUNTIME_DIR", runtime.path().string()}},
       "wayland-gone",
       select,
       true},
      {"SDL_VIDEODRIVER asks for a driver without a window",
       {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "offscreen"}},
       dead,
       select,
       true},
      {"no script: no mouse, as headless", x11, dead, {"ROSE"}, true},
      {"--window", x11, dead, {"--window", "--select", "30,20,90,70", "ROSE"}, false},
      {"--view", x11, dead, {"--view", "ICON.ICN"}, false},
  };
  for (const Case& c : cases) {
    fixture::TempDir dir;
    dir.write("ROSE.PCX", fixture::planar_picture(picture()));
    dir.write("ICON.ICN", banded_icon(4, 4));
    const fixture::TempDir logs;
    Command command{
        .env = c.env, .cwd = dir.path(), .out = logs.file("out"), .err = logs.file("err")};
    command.argv = {GLYPHCUT_BINARY};
    command.argv.insert(command.argv.end(), c.args.begin(), c.args.end());
#ifdef GLYPHCUT_LSAN_SUPPRESSIONS
    // SDL's D-Bus connection keeps some of its allocations until the process ends.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    command.env.emplace_back("LSAN_OPTIONS",
                             std::string(lsan != nullptr ? lsan : "") +
                                 ":print_suppressions=0:suppressions=" GLYPHCUT_LSAN_SUPPRESSIONS);
#endif
    const std::optional<int> status = testing::wait_for_exit(testing::start(command), 20s);
    ASSERT_TRUE(status.has_value()) << c.what << ": still running after 20 s";
    const std::string err = testing::slurp(logs.file("err"));
    const std::string out = testing::slurp(logs.file("out"));
    const std::string cannot = "glyphcut: cannot open a window on " + c.display + ": ";
    ASSERT_EQ(err.rfind(cannot, 0), 0u) << c.what << ": " << err;
    const std::string first_line = err.substr(0, err.find('\n') + 1);
    EXPECT_GT(first_line.size(), cannot.size() + 1) << c.what << ": SDL's reason is missing";
    if (c.headless) {
      const Headless expected = run_headless(c.args);
      EXPECT_EQ(*status, expected.outcome.status) << c.what << ": " << err;
      const std::string fallback = "; running without a window\n";
      EXPECT_TRUE(first_line.ends_with(fallback)) << c.what << ": " << err;
      EXPECT_EQ(err.substr(first_line.size()), expected.outcome.err) << c.what;
      EXPECT_EQ(out, expected.outcome.out) << c.what;
      EXPECT_EQ(dir.read("ROSE.ICN"), expected.icon) << c.what;
    } else {
      EXPECT_EQ(*status, 2) << c.what;
      EXPECT_EQ(err, first_line) << c.what << ": one line only";
      EXPECT_EQ(first_line.find("running without a window"), std::string::npos) << c.what;
      EXPECT_EQ(out, "") << c.what;
      EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"ICON.ICN", "ROSE.PCX"})) << c.what;
    }
  }
}

// On a desktop of 800 x 600 the viewer's window fits the usable 800 x 536 (the window
// manager's frame takes the rest): a --scale too large is lowered, with a word on stderr, and
// an icon too large even at scale 1 is shrunk, whole, with its shape kept. (Square pixels, so
// that each shows as a square of the scale.)
TEST(TheViewerWindow, FitsTheDesktop) {
  XServer desktop("800x600x24");
  ASSERT_TRUE(desktop.running()) << desktop.problem();
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::string> args;
    int window_w, window_h;
    int scale;        // 0: shrunk
    std::string err;  // the start of stderr's one line, or nothing
  };
  const Case cases[] = {
      {"exactly as tall as the desktop", 67, 67, {"--scale", "8"}, 536, 536, 8, ""},
      {"one scale too many",
       67,
       67,
       {"--scale", "9"},
       536,
       536,
       8,
       "glyphcut: --scale 9 does not fit the desktop; showing the icon at scale 8\n"},
      {"the widest block at the largest scale",
       640,
       204,
       {"--scale", "16"},
       640,
       204,
       1,
       "glyphcut: --scale 16 does not fit the desktop; showing the icon at scale 1\n"},
      {"the tallest block",
       1,
       16382,
       {},
       1,
       536,
       0,
       "glyphcut: the icon, 1 x 16382, is larger than the desktop; showing it shrunk to 1 x 536"},
      {"the widest block of one row",
       65536,
       1,
       {"--scale", "2"},
       800,
       1,
       0,
       "glyphcut: the icon, 65536 x 1, is larger than the desktop; showing it shrunk to 800 x 1"},
  };
  for (const Case& c : cases) {
    fixture::TempDir dir;
    dir.write("ICON.ICN", banded_icon(c.width, c.height));
    const auto png = host::testing::run_glyphcut({"--to-png", "ICON.ICN", "icon.png"}, dir.path());
    ASSERT_EQ(png.status, 0) << c.what << ": " << png.err;
    const Image icon = read_png(dir.file("icon.png"));
    ASSERT_EQ(icon.width, c.width) << c.what;

    std::vector<std::string> args = {"--view", "ICON.ICN", "--no-aspect"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Glyphcut run(desktop, args, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = desktop.client_area(w);
    EXPECT_EQ(area.width, c.window_w) << c.what;
    EXPECT_EQ(area.height, c.window_h) << c.what;
    if (c.err.empty()) {
      EXPECT_EQ(run.err(), "") << c.what;
    } else {
      EXPECT_EQ(run.err().rfind(c.err, 0), 0u) << c.what << ": " << run.err();
    }
    if (c.scale > 0) {
      EXPECT_EQ(wrong_pixels(desktop, area, icon, c.scale), 0) << c.what;
    } else {
      // Shrunk, the window shows the whole icon: both of its ends and every band between.
      std::set<std::uint32_t> wanted(icon.rgb.begin(), icon.rgb.end());
      std::set<std::uint32_t> seen_colours;
      Image seen;
      testing::wait_until(
          [&] {
            seen = desktop.grab(area);
            seen_colours = std::set<std::uint32_t>(seen.rgb.begin(), seen.rgb.end());
            return seen_colours == wanted;
          },
          10s, 20ms);
      EXPECT_EQ(seen_colours, wanted) << c.what;
      ASSERT_FALSE(seen.rgb.empty()) << c.what;
      EXPECT_EQ(seen.rgb.front(), icon.rgb.front()) << c.what;
      EXPECT_EQ(seen.rgb.back(), icon.rgb.back()) << c.what;
    }
    ASSERT_TRUE(desktop.close(w)) << c.what;
    EXPECT_EQ(run.wait(10s), 0) << c.what << ": " << run.err();
  }
}

// The window is as large as fits the desktop's usable area (the window manager's frame takes
// 64 rows) at a whole scale. A --scale too large for it, or a desktop too small for scale 1:
// the window still fits, and stderr says how the screen is shown. The window cannot be made
// smaller than every column with the status line, or half the screen's pixels where the
// desktop has not that much room.
TEST(TheCutWindow, FitsTheDesktopAndKeepsItsLeastSize) {
  struct Case {
    int screen_w, screen_h;
    std::vector<std::string> args;
    int window_w, window_h;
    int least_w, least_h;
    std::string err;  // what stderr says as the window opens
  };
  const Case cases[] = {
      {1920, 1080, {"ROSE"}, 1280, 1000, 640, 500, ""},  // by default as large as fits
      {1280,
       1024,
       {"--scale", "16", "ROSE"},
       640,
       500,
       640,
       500,
       "glyphcut: --scale 16 does not fit the desktop; showing the screen at scale 1\n"},
      {1920,
       1080,
       {"--scale", "3", "ROSE"},
       1280,
       1000,
       640,
       500,
       "glyphcut: --scale 3 does not fit the desktop; showing the screen at scale 2\n"},
      {640,
       480,
       {"ROSE"},
       528,
       416,
       320,
       260,
       "glyphcut: the screen does not fit the desktop at scale 1; showing the screen shrunk to "
       "528 x 416, some of its rows or columns left out\n"},
  };
  for (const Case& c : cases) {
    const std::string screen = std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h);
    SCOPED_TRACE(screen + " " + c.args.front());
    XServer desktop(screen + "x24");
    ASSERT_TRUE(desktop.running()) << desktop.problem();
    fixture::TempDir dir;
    dir.write("ROSE.PCX", fixture::planar_picture(picture()));
    Glyphcut run(desktop, c.args, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << "no window; " << run.err();
    const Rect area = desktop.client_area(w);
    EXPECT_EQ(area.width, c.window_w);
    EXPECT_EQ(area.height, c.window_h);
    EXPECT_TRUE(area.x >= 0 && area.y >= 0 && area.x + area.width <= c.screen_w &&
                area.y + area.height <= c.screen_h)
        << "the window at " << area.x << "," << area.y;
    EXPECT_EQ(run.err(), c.err);

    // What a window manager is told, and what the window does where there is none to heed it.
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(::XGetWMNormalHints(desktop.display(), w, &hints, &supplied), 0);
    EXPECT_NE(hints.flags & PMinSize, 0);
    EXPECT_EQ(hints.min_width, c.least_w);
    EXPECT_EQ(hints.min_height, c.least_h);
    ::XResizeWindow(desktop.display(), w, 200, 150);
    ::XSync(desktop.display(), False);
    Rect shrunk;
    testing::wait_until(
        [&] {
          shrunk = desktop.client_area(w);
          return shrunk.width == c.least_w && shrunk.height == c.least_h;
        },
        10s, 20ms);
    EXPECT_EQ(shrunk.width, c.least_w);
    EXPECT_EQ(shrunk.height, c.least_h);

    ASSERT_TRUE(desktop.close(w));
    EXPECT_EQ(run.wait(10s), 2) << run.err();
  }
}

// Window pixels in `area` (the window's inside) that do not show `icon` fitted into `picture`:
// each within a pixel of the icon's pixel under it, and black around the picture.
int misplaced_pixels(const Image& seen, const Rect& picture, const Image& icon) {
  int wrong = 0;
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      if (!picture.contains(x, y)) {
        wrong += seen.at(x, y) != 0;
        continue;
      }
      const int ix = (x - picture.x) * icon.width / picture.width;
      const int iy = (y - picture.y) * icon.height / picture.height;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int nx = ix + dx, ny = iy + dy;
          near = nx >= 0 && ny >= 0 && nx < icon.width && ny < icon.height &&
                 icon.at(nx, ny) == seen.at(x, y);
        }
      }
      wrong += !near;
    }
  }
  return wrong;
}

// The viewer shows the icon at the cut window's shape, each pixel 480/350 as tall as wide, or
// square with --no-aspect; resized, it fits the icon in the window with that shape, centred.
TEST(TheViewerWindow, ShowsTheCutWindowsShapeAndKeepsItWhenResized) {
  XServer desktop;
  ASSERT_TRUE(desktop.running()) << desktop.problem();
  fixture::TempDir dir;
  dir.write("ICON.ICN", banded_icon(51, 51));
  const auto png = host::testing::run_glyphcut({"--to-png", "ICON.ICN", "icon.png"}, dir.path());
  ASSERT_EQ(png.status, 0) << png.err;
  const Image icon = read_png(dir.file("icon.png"));
  ASSERT_EQ(icon.width, 51);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int window_w, window_h;  // 51 x 51 at scale 3
    int resized_w, resized_h;
    Rect resized_picture;
  };
  const Case cases[] = {
      {"tall pixels", {"--scale", "3"}, 153, 210, 400, 400, {54, 0, 292, 400}},
      {"square pixels", {"--scale", "3", "--no-aspect"}, 153, 153, 400, 300, {50, 0, 300, 300}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--view", "ICON.ICN"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Glyphcut run(desktop, args, dir.path());
    const ::Window w = run.wait_for_window(desktop);
    ASSERT_NE(w, 0u) << c.what << ": no window; " << run.err();
    const Rect area = desktop.client_area(w);
    EXPECT_EQ(area.width, c.window_w) << c.what;
    EXPECT_EQ(area.height, c.window_h) << c.what;
    int wrong = 0;
    testing::wait_until(
        [&] {
          const Image seen = desktop.grab(desktop.client_area(w));
          wrong =
              seen.rgb.empty() ? -1 : misplaced_pixels(seen, {0, 0, seen.width, seen.height}, icon);
          return wrong == 0;
        },
        10s, 20ms);
    EXPECT_EQ(wrong, 0) << c.what << ": window pixels that are not the icon's";

    ::XResizeWindow(desktop.display(), w, static_cast<unsigned>(c.resized_w),
                    static_cast<unsigned>(c.resized_h));
    ::XSync(desktop.display(), False);
    testing::wait_until(
        [&] {
          const Rect now = desktop.client_area(w);
          const Image seen = desktop.grab(now);
          wrong = now.width != c.resized_w || now.height != c.resized_h || seen.rgb.empty()
                      ? -1
                      : misplaced_pixels(seen, c.resized_picture, icon);
          return wrong == 0;
        },
        10s, 20ms);
    EXPECT_EQ(wrong, 0) << c.what << ": resized, window pixels that are not the icon's";
    ASSERT_TRUE(desktop.close(w)) << c.what;
    EXPECT_EQ(run.wait(10s), 0) << c.what << ": " << run.err();
  }
}

}  // namespace
}  // namespace window
