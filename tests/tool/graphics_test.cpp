#include "tool/gfx/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/interrupt_recorder.h"
#include "pc/machine.h"
#include "tool/block_fixture.h"

namespace glyphcut {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 350;
constexpr std::uint16_t kVisibleBytes = kWidth / 8 * kHeight;

constexpr std::array<std::int8_t, 16> kDefaultColours = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

int Int10Calls(const pc::InterruptRecorder& log) { return static_cast<int>(log.count(0x10)); }

std::vector<std::uint16_t> Int10Functions(const pc::InterruptRecorder& log, std::size_t from = 0) {
  std::vector<std::uint16_t> ax;
  for (std::size_t i = from; i < log.calls().size(); ++i) {
    if (log.calls()[i].number == 0x10) ax.push_back(log.calls()[i].ax);
  }
  return ax;
}

// Every pixel's colour index, read from the store's words: plane k in bits 8k to 8k+7, bit 7
// of each plane byte the leftmost pixel.
std::vector<int> Screen(const pc::Ega& ega) {
  std::vector<int> pixels(kWidth * kHeight);
  const std::uint32_t* cells = ega.cells();
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const std::uint32_t cell = cells[i / 8] >> (7 - i % 8);
    pixels[static_cast<std::size_t>(i)] =
        static_cast<int>((cell & 1) | (cell >> 7 & 2) | (cell >> 14 & 4) | (cell >> 21 & 8));
  }
  return pixels;
}

class GraphicsTest : public ::testing::Test {
 protected:
  explicit GraphicsTest(const pc::MachineConfig& config = {}) : machine_(config), use_(machine_) {
    gfx_load_data();
  }
  ~GraphicsTest() override { gfx_load_data(); }

  void Start() {
    ASSERT_EQ(registerfarbgidriver(EGAVGA_driver), kEgaDriver);
    std::int16_t driver = kEgaDriver;
    std::int16_t mode = kEgaHighMode;
    initgraph(&driver, &mode, "");
    ASSERT_EQ(driver, kEgaDriver);
    ASSERT_EQ(graphresult(), kGrOk);
  }

  void FillRandom(unsigned seed) {
    std::mt19937 rng(seed);
    for (std::uint16_t off = 0; off < kVisibleBytes; ++off) {
      for (int p = 0; p < 4; ++p) ega().set_plane_byte(p, off, static_cast<std::uint8_t>(rng()));
    }
  }

  pc::Ega& ega() { return *machine_.ega(); }

  pc::Machine machine_;
  pc::UseMachine use_;
};

// --- Start-up, results, text mode, palette ---

TEST_F(GraphicsTest, StartsMode10hWithTheLibraryState) {
  const pc::InterruptRecorder log(machine_);
  EXPECT_EQ(registerfarbgidriver(EGAVGA_driver), kEgaDriver);
  EXPECT_EQ(graphresult(), kGrOk);

  std::int16_t driver = 0;
  std::int16_t mode = 0;
  detectgraph(&driver, &mode);
  EXPECT_EQ(driver, kEgaDriver);
  EXPECT_EQ(mode, kEgaHighMode);

  setwritemode(kXorPut);  // initgraph puts copy mode back
  const std::size_t before = log.calls().size();
  driver = kEgaDriver;
  mode = kEgaHighMode;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, kEgaDriver);
  EXPECT_EQ(graphresult(), kGrOk);
  // Adapter check, mode in force, mode 10h.
  EXPECT_EQ(Int10Functions(log, before), (std::vector<std::uint16_t>{0x1200, 0x0F00, 0x0010}));
  EXPECT_EQ(ega().mode(), 0x10);
  EXPECT_EQ(machine_.video_bios().mode(), 0x10);

  EXPECT_EQ(getcolor(), 15);
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  linesettingstype line{};
  getlinesettings(&line);
  EXPECT_EQ(line.linestyle, kSolidLine);
  EXPECT_EQ(line.thickness, kNormalWidth);
  viewporttype view{};
  getviewsettings(&view);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.right, 639);
  EXPECT_EQ(view.bottom, 349);
  palettetype palette{};
  getpalette(&palette);
  EXPECT_EQ(palette.size, 16);
  EXPECT_TRUE(std::equal(kDefaultColours.begin(), kDefaultColours.end(), palette.colors));

  // Copy mode: a pixel of colour 3 under the outline becomes 15, not 3 XOR 15.
  ega().set_pixel(5, 0, 3);
  rectangle(0, 0, 10, 10);
  EXPECT_EQ(ega().pixel(5, 0), 15);
}

TEST_F(GraphicsTest, DetectDriverPicksTheEgaHighMode) {
  ASSERT_EQ(registerfarbgidriver(EGAVGA_driver), kEgaDriver);
  std::int16_t driver = kDetect;
  std::int16_t mode = 7;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, kEgaDriver);
  EXPECT_EQ(mode, kEgaHighMode);
  EXPECT_EQ(graphresult(), kGrOk);
  EXPECT_EQ(ega().mode(), 0x10);
}

TEST(GraphicsStartFailureTest, RefusesAndLeavesTheScreenAlone) {
  struct Case {
    const char* name;
    bool ega;
    bool registered;
    std::int16_t driver, mode;
    std::int16_t code;
  };
  const Case cases[] = {
      {"never registered", true, false, kEgaDriver, kEgaHighMode, kGrDriverNotFound},
      {"other mode", true, true, kEgaDriver, 2, kGrInvalidMode},
      {"mode 0", true, true, kEgaDriver, 0, kGrInvalidMode},
      {"other driver", true, true, 1, kEgaHighMode, kGrInvalidDriver},
      {"negative driver", true, true, -5, kEgaHighMode, kGrInvalidDriver},
      {"no adapter", false, true, kEgaDriver, kEgaHighMode, kGrNotDetected},
      {"no adapter, detect", false, true, kDetect, 0, kGrNotDetected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx_load_data();
    pc::MachineConfig config;
    config.ega = c.ega;
    pc::Machine m(config);
    const pc::UseMachine use(m);
    const pc::InterruptRecorder log(m);
    if (c.registered) registerfarbgidriver(EGAVGA_driver);
    std::int16_t driver = c.driver;
    std::int16_t mode = c.mode;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, c.code);
    EXPECT_EQ(graphresult(), c.code);
    EXPECT_EQ(graphresult(), kGrOk);
    EXPECT_EQ(m.video_bios().mode(), 0x03);
    for (const std::uint16_t ax : Int10Functions(log)) EXPECT_NE(ax >> 8, 0x00) << "mode set";

    // Graphics never started: nothing is drawn, nothing is restored.
    if (c.ega) m.ega()->set_pixel(3, 3, 6);
    rectangle(0, 0, 10, 10);
    EXPECT_EQ(graphresult(), kGrNotInitialised);
    if (c.ega) {
      EXPECT_EQ(m.ega()->pixel(0, 0), 0);
      EXPECT_EQ(m.ega()->pixel(3, 3), 6);
    }
    const int calls = Int10Calls(log);
    restorecrtmode();
    EXPECT_EQ(Int10Calls(log), calls);
  }
  gfx_load_data();
}

TEST(GraphicsDetectTest, ReportsTheAdapterOrMinusTwo) {
  for (const bool with_ega : {true, false}) {
    SCOPED_TRACE(with_ega ? "EGA" : "no adapter");
    gfx_load_data();
    pc::MachineConfig config;
    config.ega = with_ega;
    pc::Machine m(config);
    const pc::UseMachine use(m);
    std::int16_t driver = 99;
    std::int16_t mode = 99;
    detectgraph(&driver, &mode);
    EXPECT_EQ(driver, with_ega ? kEgaDriver : kGrNotDetected);
    if (with_ega) {
      EXPECT_EQ(mode, kEgaHighMode);
    }
    EXPECT_EQ(graphresult(), with_ega ? kGrOk : kGrNotDetected);
    EXPECT_EQ(graphresult(), kGrOk);
  }
  gfx_load_data();
}

TEST_F(GraphicsTest, RegistrationChecksTheDriverImage) {
  struct Case {
    const char* name;
    std::size_t at;  // byte to change, or the image size for an untouched copy
    std::uint8_t value;
    std::int16_t result;
  };
  const Case cases[] = {
      {"copy of the image", kDriverImageSize, 0, kEgaDriver},
      {"magic", 0, 'X', kGrInvalidDriver},
      {"name", 7, 'X', kGrInvalidDriver},
      {"name padding", 11, 'X', kGrInvalidDriver},
      {"major version", 12, 2, kGrInvalidDriver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx_load_data();
    std::array<std::uint8_t, kDriverImageSize> image{};
    std::memcpy(image.data(), EGAVGA_driver, image.size());
    if (c.at < image.size()) image[c.at] = c.value;
    EXPECT_EQ(registerfarbgidriver(image.data()), c.result);
    EXPECT_EQ(graphresult(), c.result < 0 ? c.result : kGrOk);
    std::int16_t driver = kEgaDriver;
    std::int16_t mode = kEgaHighMode;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(driver, c.result < 0 ? kGrDriverNotFound : kEgaDriver);
    restorecrtmode();
  }
  gfx_load_data();
  EXPECT_EQ(registerfarbgidriver(nullptr), kGrInvalidDriver);
}

TEST_F(GraphicsTest, ErrorMessagesAreDistinct) {
  const std::int16_t codes[] = {kGrOk,
                                kGrNotInitialised,
                                kGrNotDetected,
                                kGrDriverNotFound,
                                kGrInvalidDriver,
                                kGrInvalidMode,
                                kGrError,
                                -99};
  std::set<std::string> texts;
  for (const std::int16_t code : codes) {
    const std::string text = grapherrormsg(code);
    EXPECT_FALSE(text.empty()) << code;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));
}

TEST_F(GraphicsTest, RestoreCrtModeOnlyOnceAndOnlyAfterStart) {
  const pc::InterruptRecorder log(machine_);
  restorecrtmode();
  EXPECT_EQ(Int10Calls(log), 0);

  Start();
  // A second start must not take mode 10h for the mode to go back to.
  std::int16_t driver = kEgaDriver;
  std::int16_t mode = kEgaHighMode;
  initgraph(&driver, &mode, "");
  const std::size_t before = log.calls().size();
  restorecrtmode();
  EXPECT_EQ(Int10Functions(log, before), std::vector<std::uint16_t>{0x0003});
  EXPECT_EQ(machine_.video_bios().mode(), 0x03);
  restorecrtmode();
  EXPECT_EQ(log.calls().size(), before + 1);
}

TEST_F(GraphicsTest, LoadDataForgetsRegistrationAndRecordedMode) {
  Start();
  gfx_load_data();
  const pc::InterruptRecorder log(machine_);
  restorecrtmode();
  EXPECT_EQ(Int10Calls(log), 0);
  std::int16_t driver = kEgaDriver;
  std::int16_t mode = kEgaHighMode;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, kGrDriverNotFound);
}

TEST_F(GraphicsTest, SetAllPaletteNeedsGraphics) {
  const pc::InterruptRecorder log(machine_);
  palettetype palette{16, {}};
  std::fill(std::begin(palette.colors), std::end(palette.colors), 0x2A);
  setallpalette(&palette);
  EXPECT_EQ(Int10Calls(log), 0);
  EXPECT_EQ(ega().palette(0), 0x00);
}

TEST_F(GraphicsTest, SetAllPaletteKeepsNegativeEntriesAndLoadsAllSixteen) {
  struct Case {
    const char* name;
    palettetype palette;
    std::array<std::int8_t, 16> expected;
  };
  const Case cases[] = {
      {"size 4, rest ignored",
       {4,
        {0x3F, -1, 0x10, 0x2A, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
         0x11}},
       {0x3F, 0x01, 0x10, 0x2A, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E,
        0x3F}},
      {"size above 16",
       {200,
        {0x30, 0x31, -128, 0x33, 0x34, 0x35, 0x36, 0x37, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
         -1}},
       {0x30, 0x31, 0x02, 0x33, 0x34, 0x35, 0x36, 0x37, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
        0x3F}},
      {"size 0", {0, {0x30}}, kDefaultColours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx_load_data();
    Start();
    const pc::InterruptRecorder log(machine_);
    const std::size_t before = log.calls().size();
    setallpalette(&c.palette);
    EXPECT_EQ(Int10Functions(log, before), std::vector<std::uint16_t>(16, 0x1000));
    palettetype copy{};
    getpalette(&copy);
    for (int i = 0; i < 16; ++i) {
      const int expected = c.expected[static_cast<std::size_t>(i)];
      EXPECT_EQ(int{copy.colors[i]}, expected) << i;
      EXPECT_EQ(int{ega().palette(i)}, expected) << i;
    }
  }
}

TEST_F(GraphicsTest, SetAllPaletteReloadsTheWholeCopy) {
  Start();
  palettetype first{16,
                    {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C,
                     0x1D, 0x1E, 0x1F}};
  setallpalette(&first);
  // A BIOS mode set puts the registers back to their defaults, but not the library's copy.
  machine_.video_bios().set_mode(0x10);
  palettetype none{16, {}};
  std::fill(std::begin(none.colors), std::end(none.colors), -1);
  setallpalette(&none);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(int{ega().palette(i)}, 0x10 + i) << i;
}

// --- Rectangles ---

struct Box {
  std::int16_t x1, y1, x2, y2;
};

bool OnOutline(const Box& b, int x, int y) {
  const int left = std::min(b.x1, b.x2), right = std::max(b.x1, b.x2);
  const int top = std::min(b.y1, b.y2), bottom = std::max(b.y1, b.y2);
  if (x < left || x > right || y < top || y > bottom) return false;
  return x == b.x1 || x == b.x2 || y == b.y1 || y == b.y2;
}

// In XOR mode: a box loses its corners; a line keeps only its two ends; a point vanishes.
bool FlippedByXor(const Box& b, int x, int y) {
  if (!OnOutline(b, x, y)) return false;
  const bool corner = (x == b.x1 || x == b.x2) && (y == b.y1 || y == b.y2);
  if (b.x1 != b.x2 && b.y1 != b.y2) return !corner;
  if (b.x1 == b.x2 && b.y1 == b.y2) return false;
  return (x == b.x1 && y == b.y1) || (x == b.x2 && y == b.y2);
}

const Box kBoxes[] = {
    {100, 50, 109, 52}, {109, 52, 100, 50},   {300, 200, 250, 150}, {0, 0, 639, 349},
    {-5, 10, 20, 30},   {630, 340, 700, 400}, {-10, -10, 700, 400}, {200, 100, 200, 100},
    {300, 20, 300, 40}, {340, 20, 300, 20},   {5, 5, 6, 6},         {7, 9, 9, 7},
    {639, 0, 639, 349}, {-3, 5, 3, 5},
};

class GraphicsRectangleTest : public GraphicsTest {
 protected:
  void SetUp() override {
    Start();
    FillRandom(7);
  }
};

TEST_F(GraphicsRectangleTest, XorFlipsTheOutlineExceptCornersAndUndoesItself) {
  setwritemode(kXorPut);
  const std::vector<int> before = Screen(ega());
  for (const Box& b : kBoxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
    rectangle(b.x1, b.y1, b.x2, b.y2);
    const std::vector<int> after = Screen(ega());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto at = static_cast<std::size_t>(y * kWidth + x);
        const int old = before[at];
        const int want = FlippedByXor(b, x, y) ? old ^ 15 : old;
        if (after[at] != want && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << after[at] << ", want " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    rectangle(b.x1, b.y1, b.x2, b.y2);
    EXPECT_TRUE(Screen(ega()) == before) << "second draw did not restore the screen";
  }
}

TEST_F(GraphicsRectangleTest, CopyModeSetsTheOutlineToColour15) {
  setwritemode(kXorPut);
  setwritemode(kCopyPut);
  for (const Box& b : kBoxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
    const std::vector<int> before = Screen(ega());
    rectangle(b.x1, b.y1, b.x2, b.y2);
    const std::vector<int> after = Screen(ega());
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto at = static_cast<std::size_t>(y * kWidth + x);
        const int want = OnOutline(b, x, y) ? 15 : before[at];
        if (after[at] != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The library programs the graphics controller for its lines, reads and puts; the plane writer and
// the BIOS that come after it write through the controller in the state of the mode set.
TEST_F(GraphicsRectangleTest, DrawingAndCapturingLeaveTheControllerAsTheModeSetDid) {
  for (const std::int16_t mode : {kXorPut, kCopyPut}) {
    setwritemode(mode);
    rectangle(10, 10, 100, 60);
    const pc::FarPtr buffer{0x2000, 0};
    getimage(10, 10, 100, 60, buffer);
    for (const std::int16_t op : {kCopyPut, kXorPut, kOrPut, kAndPut, kNotPut}) {
      putimage(13, 9, buffer, op);
    }
    pc::Memory& memory = machine_.memory();
    memory.write(pc::kVideoWindow + 5, 0xA5);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(ega().plane_byte(p, 5), 0xA5) << mode << " plane " << p;
    EXPECT_EQ(memory.read(pc::kVideoWindow + 5), 0xA5) << "read mode 0, plane 0";
    ega().set_plane_byte(0, 5, 0x3C);
    EXPECT_EQ(memory.read(pc::kVideoWindow + 5), 0x3C) << "read mode 0, plane 0";
  }
}

// --- Image blocks ---

TEST(GraphicsImageSizeTest, SizesAndTheTooLargeLimit) {
  struct Case {
    Box box;
    std::uint16_t size;
  };
  const Case cases[] = {
      {{100, 50, 109, 52}, 30},   {{109, 52, 100, 50}, 30},   {{5, 5, 5, 5}, 10},
      {{13, 0, 20, 0}, 10},       {{21, 0, 29, 0}, 14},       {{0, 0, 639, 203}, 65286},
      {{0, 0, 639, 204}, 0xFFFF}, {{639, 349, 0, 0}, 0xFFFF}, {{0, 0, 367, 349}, 64406},
      {{0, 0, 368, 349}, 0xFFFF}, {{0, 0, 15, 8190}, 65534},  {{0, 0, 15, 8191}, 0xFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imagesize(c.box.x1, c.box.y1, c.box.x2, c.box.y2), c.size)
        << c.box.x1 << "," << c.box.y1 << " " << c.box.x2 << "," << c.box.y2;
  }
}

class GraphicsImageTest : public GraphicsTest {
 protected:
  static constexpr pc::FarPtr kBuffer{0x2000, 0x0003};
  static constexpr std::uint8_t kFill = 0xA5;
  static constexpr std::uint32_t kSlack = 16;

  void SetUp() override { Start(); }

  // The block getimage writes (imagesize bytes, tail included), after checking that the tail
  // and what follows the block were left alone.
  std::vector<std::uint8_t> Capture(const Box& b) {
    const std::uint16_t size = imagesize(b.x1, b.y1, b.x2, b.y2);
    pc::Memory& memory = machine_.memory();
    memory.fill(kBuffer, kFill, size + kSlack);
    getimage(b.x1, b.y1, b.x2, b.y2, kBuffer);
    std::vector<std::uint8_t> block(size + kSlack);
    memory.to_host(block.data(), kBuffer, static_cast<std::uint32_t>(block.size()));
    for (std::size_t i = size - 2; i < block.size(); ++i) {
      EXPECT_EQ(block[i], kFill) << "byte " << i << " of a block of " << size;
    }
    block.resize(size);
    return block;
  }

  void Fill(const Box& b, int colour) {
    for (int y = std::min(b.y1, b.y2); y <= std::max(b.y1, b.y2); ++y) {
      for (int x = std::min(b.x1, b.x2); x <= std::max(b.x1, b.x2); ++x) {
        ega().set_pixel(x, y, colour);
      }
    }
  }

  // Pixel by pixel from the layout: header words, then per row planes 3 to 0, bit 7 first.
  std::vector<std::uint8_t> Reference(const Box& b) {
    const int left = std::min(b.x1, b.x2), right = std::max(b.x1, b.x2);
    const int top = std::min(b.y1, b.y2), bottom = std::max(b.y1, b.y2);
    const int w = right - left + 1, h = bottom - top + 1, bytes = (w + 7) / 8;
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(w - 1), static_cast<std::uint8_t>((w - 1) >> 8),
        static_cast<std::uint8_t>(h - 1), static_cast<std::uint8_t>((h - 1) >> 8)};
    for (int y = top; y <= bottom; ++y) {
      for (int p = 3; p >= 0; --p) {
        for (int k = 0; k < bytes; ++k) {
          std::uint8_t byte = 0;
          for (int j = 0; j < 8; ++j) {
            const int x = left + 8 * k + j;
            if (x <= right && ((ega().pixel(x, y) >> p) & 1))
              byte = static_cast<std::uint8_t>(byte | (0x80 >> j));
          }
          out.push_back(byte);
        }
      }
    }
    out.push_back(kFill);  // the tail, as it was
    out.push_back(kFill);
    return out;
  }
};

std::vector<std::uint8_t> Prefix(const std::vector<std::uint8_t>& v, std::size_t n) {
  return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size()))};
}

TEST_F(GraphicsImageTest, TenByThreeBoxOfColour9) {
  Fill({0, 40, 639, 60}, 6);  // neighbours with the other two planes set
  Fill({100, 50, 109, 52}, 9);
  const std::vector<std::uint8_t> row = {0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC0};
  std::vector<std::uint8_t> want = {0x09, 0x00, 0x02, 0x00};
  for (int r = 0; r < 3; ++r) want.insert(want.end(), row.begin(), row.end());
  for (const Box& b : {Box{100, 50, 109, 52}, Box{109, 52, 100, 50}, Box{109, 50, 100, 52},
                       Box{100, 52, 109, 50}}) {
    const std::vector<std::uint8_t> block = Capture(b);
    ASSERT_EQ(block.size(), 30u);
    EXPECT_EQ(Prefix(block, 28), want);
  }
}

TEST_F(GraphicsImageTest, LeftmostPixelLandsInBit7WhereverItFalls) {
  Fill({0, 40, 639, 60}, 15);
  Fill({103, 50, 112, 50}, 0);
  ega().set_pixel(103, 50, 8);
  ega().set_pixel(110, 50, 4);
  ega().set_pixel(111, 50, 2);
  ega().set_pixel(112, 50, 1);
  const std::vector<std::uint8_t> block = Capture({103, 50, 112, 50});
  EXPECT_EQ(Prefix(block, 12), (std::vector<std::uint8_t>{0x09, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01,
                                                          0x00, 0x00, 0x80, 0x00, 0x40}));
}

TEST_F(GraphicsImageTest, SinglePixel) {
  Fill({310, 0, 330, 20}, 15);
  ega().set_pixel(321, 7, 5);
  const std::vector<std::uint8_t> block = Capture({321, 7, 321, 7});
  ASSERT_EQ(block.size(), 10u);
  EXPECT_EQ(Prefix(block, 8),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80}));
}

TEST_F(GraphicsImageTest, MatchesAPixelByPixelReading) {
  FillRandom(11);
  std::vector<Box> boxes = {
      {13, 5, 20, 9},   {21, 5, 29, 9},     {0, 0, 639, 203}, {639, 349, 0, 146},
      {7, 100, 7, 349}, {633, 0, 639, 349}, {1, 1, 1, 1},     {632, 349, 639, 349},
  };
  std::mt19937 rng(3);
  for (int i = 0; i < 40; ++i) {
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1);
    boxes.push_back({static_cast<std::int16_t>(x(rng)), static_cast<std::int16_t>(y(rng)),
                     static_cast<std::int16_t>(x(rng)), static_cast<std::int16_t>(y(rng))});
  }
  for (const Box& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
    if (imagesize(b.x1, b.y1, b.x2, b.y2) == 0xFFFF) continue;
    EXPECT_TRUE(Capture(b) == Reference(b));
  }
}

TEST_F(GraphicsImageTest, TooLargeBoxWritesNothing) {
  FillRandom(5);
  pc::Memory& memory = machine_.memory();
  memory.fill(kBuffer, kFill, 0x100);
  getimage(0, 0, 639, 204, kBuffer);
  for (std::uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(memory.read((kBuffer + i).linear()), kFill);
}

// --- Putting image blocks back ---

constexpr std::int16_t kPutModes[] = {kCopyPut, kXorPut, kOrPut, kAndPut, kNotPut};

int Combined(std::int16_t op, int screen, int block) {
  switch (op) {
    case kCopyPut:
      return block;
    case kXorPut:
      return screen ^ block;
    case kOrPut:
      return screen | block;
    case kAndPut:
      return screen & block;
    case kNotPut:
      return ~block & 15;
    default:
      return screen;
  }
}

// The screen after a block with these pixels is put at (x, y): each pixel of the block that
// lands on the screen combined with the one beneath it, nothing else changed.
std::vector<int> Model(std::vector<int> screen, int x, int y, const fixture::Pixels& block,
                       std::int16_t op) {
  for (std::size_t r = 0; r < block.size(); ++r) {
    for (std::size_t c = 0; c < block[r].size(); ++c) {
      const int sx = x + static_cast<int>(c), sy = y + static_cast<int>(r);
      if (sx < 0 || sx >= kWidth || sy < 0 || sy >= kHeight) continue;
      int& pixel = screen[static_cast<std::size_t>(sy * kWidth + sx)];
      pixel = Combined(op, pixel, block[r][c]);
    }
  }
  return screen;
}

// Random bytes in the block's layout, the unused bits of each row's last byte included.
fixture::Bytes RandomBlock(int width, int height, std::mt19937& rng) {
  fixture::Bytes block(6 + 4 * static_cast<std::size_t>((width + 7) / 8 * height));
  for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(rng());
  block[0] = static_cast<std::uint8_t>(width - 1);
  block[1] = static_cast<std::uint8_t>((width - 1) >> 8);
  block[2] = static_cast<std::uint8_t>(height - 1);
  block[3] = static_cast<std::uint8_t>((height - 1) >> 8);
  return block;
}

class GraphicsPutTest : public GraphicsImageTest {
 protected:
  void Put(int x, int y, const fixture::Bytes& block, std::int16_t op) {
    machine_.memory().from_host(kBuffer, block.data(), static_cast<std::uint32_t>(block.size()));
    putimage(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), kBuffer, op);
  }

  // The video memory past the visible screen, which no put may reach.
  void MarkHiddenMemory() {
    for (std::uint32_t off = kVisibleBytes; off < 0x10000; ++off) {
      ega().set_word(static_cast<std::uint16_t>(off), off * 0x9E3779B1u);
    }
  }
  void ExpectHiddenMemoryAlone() {
    int changed = 0;
    for (std::uint32_t off = kVisibleBytes; off < 0x10000; ++off) {
      if (ega().word(static_cast<std::uint16_t>(off)) != off * 0x9E3779B1u) ++changed;
    }
    EXPECT_EQ(changed, 0);
  }

  void ExpectScreen(const std::vector<int>& want) {
    const std::vector<int> got = Screen(ega());
    int wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] != want[i] && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << i % kWidth << "," << i / kWidth << " is " << got[i]
                      << ", want " << want[i];
      }
    }
    EXPECT_EQ(wrong, 0);
  }
};

struct Placement {
  const char* what;
  int x, y, width, height;
};

std::vector<Placement> Placements() {
  std::vector<Placement> cases = {
      {"left edge cut", -5, 40, 17, 3},
      {"one column left on the left", -16, 40, 17, 2},
      {"top edge cut", 300, -2, 9, 5},
      {"right edge cut", 630, 60, 17, 3},
      {"last column alone", 639, 60, 9, 2},
      {"bottom edge cut", 200, 345, 10, 10},
      {"top-left corner", -3, -4, 20, 9},
      {"bottom-right corner", 633, 347, 24, 6},
      {"wider and taller than the screen", -3, -3, 700, 60},
      {"wholly left", -17, 30, 17, 3},
      {"wholly right", 640, 30, 8, 3},
      {"wholly above", 30, -5, 8, 5},
      {"wholly below", 30, 350, 8, 5},
      {"far off", -32768, 32767, 16, 16},
  };
  // Every alignment of the left edge, with widths inside a byte, of one byte, and across two
  // and three.
  static const char* const kAligned = "aligned";
  for (int width : {1, 7, 8, 9, 17}) {
    for (int offset = 0; offset < 8; ++offset)
      cases.push_back({kAligned, 96 + offset, 20, width, 3});
  }
  std::mt19937 rng(41);
  for (int i = 0; i < 20; ++i) {
    const int w = std::uniform_int_distribution<int>(1, 90)(rng);
    const int h = std::uniform_int_distribution<int>(1, 40)(rng);
    cases.push_back({"random", std::uniform_int_distribution<int>(-w, kWidth)(rng),
                     std::uniform_int_distribution<int>(-h, kHeight)(rng), w, h});
  }
  return cases;
}

TEST_F(GraphicsPutTest, EveryModeMatchesAPixelModelAndStaysOnTheScreen) {
  MarkHiddenMemory();
  std::mt19937 rng(19);
  for (const std::int16_t op : kPutModes) {
    FillRandom(static_cast<unsigned>(100 + op));
    for (const Placement& p : Placements()) {
      SCOPED_TRACE(testing::Message() << "mode " << op << ", " << p.what << ": " << p.width << " x "
                                      << p.height << " at " << p.x << "," << p.y);
      const fixture::Bytes block = RandomBlock(p.width, p.height, rng);
      const std::vector<int> want =
          Model(Screen(ega()), p.x, p.y, fixture::block_pixels(block), op);
      Put(p.x, p.y, block, op);
      ExpectScreen(want);
      EXPECT_EQ(graphresult(), kGrOk);
    }
  }
  ExpectHiddenMemoryAlone();
}

TEST_F(GraphicsPutTest, CopyOfACapturedBoxGivesTheScreenBack) {
  const Box boxes[] = {{100, 50, 109, 52},   {3, 0, 3, 349},  {0, 0, 639, 203},
                       {633, 340, 639, 349}, {17, 9, 40, 30}, {250, 120, 312, 121}};
  unsigned seed = 50;
  for (const Box& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
    FillRandom(++seed);
    const std::vector<int> original = Screen(ega());
    const std::vector<std::uint8_t> block = Capture(b);
    FillRandom(++seed);
    std::vector<int> want = Screen(ega());
    for (int y = b.y1; y <= b.y2; ++y) {
      for (int x = b.x1; x <= b.x2; ++x) {
        const auto at = static_cast<std::size_t>(y * kWidth + x);
        want[at] = original[at];
      }
    }
    putimage(b.x1, b.y1, kBuffer, kCopyPut);
    ExpectScreen(want);
  }
}

// The mask of colour K put with AND, then the sprite with OR: the background shows where the
// icon has K, and the icon, its black too, everywhere else.
TEST_F(GraphicsPutTest, MaskThenSpriteLeaveColourKTransparent) {
  std::mt19937 rng(77);
  fixture::Pixels icon(13, std::vector<int>(21));
  for (auto& row : icon) {
    for (int& c : row) c = static_cast<int>(rng() % 16);
  }
  const struct {
    const char* what;
    int colour;  // -1: random pixels
  } backgrounds[] = {{"black", 0}, {"white", 15}, {"cyan", 3}, {"random", -1}};
  for (const int k : {0, 5, 15}) {
    for (const auto& background : backgrounds) {
      SCOPED_TRACE(testing::Message() << "K " << k << " over " << background.what);
      if (background.colour < 0) {
        FillRandom(static_cast<unsigned>(k));
      } else {
        Fill({0, 0, 639, 349}, background.colour);
      }
      std::vector<int> want = Screen(ega());
      const int x = 203, y = 77;  // not on a byte's edge
      for (std::size_t r = 0; r < icon.size(); ++r) {
        for (std::size_t c = 0; c < icon[r].size(); ++c) {
          if (icon[r][c] != k) {
            want[(y + r) * kWidth + x + c] = icon[r][c];
          }
        }
      }
      Put(x, y, fixture::image_block(fixture::mask_pixels(icon, k)), kAndPut);
      Put(x, y, fixture::image_block(fixture::sprite_pixels(icon, k)), kOrPut);
      ExpectScreen(want);
    }
  }
}

TEST_F(GraphicsPutTest, NothingIsDrawnBeforeGraphicsStartOrInAnUnknownMode) {
  FillRandom(3);
  const std::vector<int> before = Screen(ega());
  const fixture::Bytes block = fixture::image_block(fixture::Pixels(4, std::vector<int>(12, 9)));
  for (const std::int16_t op : {std::int16_t{5}, std::int16_t{-1}, std::int16_t{0x100}}) {
    Put(10, 10, block, op);
  }
  EXPECT_EQ(graphresult(), kGrOk);
  gfx_load_data();
  Put(10, 10, block, kCopyPut);
  EXPECT_EQ(graphresult(), kGrNotInitialised);
  ExpectScreen(before);
}

}  // namespace
}  // namespace glyphcut
