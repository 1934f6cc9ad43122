#include "tool/ega/ega.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pc/interrupt_recorder.h"
#include "pc/machine.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"
#include "tool/pcx/pcx.h"
#include "tool/pcx_fixture.h"

namespace glyphcut {
namespace {

using fixture::Bytes;

constexpr std::uint32_t kPlaneSize = 0x10000;

// A fresh machine with the program loaded.
struct PlaneRig {
  explicit PlaneRig(const pc::MachineConfig& config = {}) : m(config), use(m) { load_program(); }
  pc::Ega& ega() { return *m.ega(); }
  void map_mask(std::uint8_t mask) {
    m.out_port(0x3C4, 2);
    m.out_port(0x3C5, mask);
  }
  pc::Machine m;
  pc::UseMachine use;
};

// The status that `run` exits with, or -1 when it returns.
template <typename F>
int exit_status(F run) {
  try {
    run();
  } catch (const pc::ProcessExit& e) {
    return e.status;
  }
  return -1;
}

FarPtr block_of(const Bytes& bytes) {
  const FarPtr block = dos::farmalloc(static_cast<std::uint32_t>(bytes.size()));
  pc::Machine::current().memory().from_host(block, bytes.data(),
                                            static_cast<std::uint32_t>(bytes.size()));
  return block;
}

Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Graphics started, then `file` loaded and drawn.
void show(const Bytes& file) {
  fixture::TempDir dir;
  start_graphics();
  ASSERT_EQ(load_pcx(dir.write("PIC.PCX", file).c_str()), 0);
}

// --- huge_add ---

TEST(EgaHugeAdd, NormalisesToTheSameByte) {
  struct Case {
    FarPtr from;
    std::uint32_t count;
    FarPtr to;
  };
  const Case cases[] = {
      {{0x1234, 0x000F}, 0x0F, {0x1234, 0x001E}},
      {{0x1234, 0x0005}, 0x103, {0x1244, 0x0008}},
      {{0x1000, 0xFFF0}, 0x20, {0x2001, 0x0000}},
      {{0x2000, 0x0000}, 0x1B580, {0x3B58, 0x0000}},
  };
  for (const Case& c : cases) {
    const FarPtr got = huge_add(c.from, c.count);
    EXPECT_EQ(got, c.to) << std::hex << c.from.seg << ":" << c.from.off << " + " << c.count
                         << " gave " << got.seg << ":" << got.off;
  }
}

TEST(EgaHugeAdd, OffsetStaysWithin30AndTheAddressIsExact) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const FarPtr p{static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng())};
    const std::uint32_t count = rng() % 0x40000;
    const FarPtr q = huge_add(p, count);
    ASSERT_LE(q.off, 30);
    ASSERT_EQ(q.linear(), (p.linear() + count) & pc::kAddressMask)
        << p.seg << ":" << p.off << " + " << count;
  }
}

// --- put_planar_row ---

TEST(PlaneWriterRow, WritesEachSliceIntoItsPlaneFromTheRowStart) {
  struct Case {
    const char* what;
    std::uint16_t count;
    std::uint16_t row;
  };
  const Case cases[] = {
      {"a full row", 80, 10},
      {"a long row runs on into the next", 100, 10},
      {"a short row leaves the rest", 40, 10},
      {"the last screen row", 100, 349},
      {"row 350 is off the screen", 80, 350},
      {"row 65535 is off the screen", 80, 0xFFFF},
  };
  const auto marker = [](int plane, std::uint32_t offset) {
    return static_cast<std::uint8_t>(offset * 3 + static_cast<std::uint32_t>(plane) * 50 + 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaneRig rig;
    start_graphics();
    for (int p = 0; p < 4; ++p) {
      for (std::uint32_t o = 0; o < kPlaneSize; ++o)
        rig.ega().set_plane_byte(p, static_cast<std::uint16_t>(o), marker(p, o));
    }
    const Bytes src = random_bytes(4u * c.count, c.count);
    const FarPtr block = block_of(src);
    rig.map_mask(0x05);
    const std::uint64_t before = rig.ega().generation();

    put_planar_row(block, c.count, c.row);

    const bool on_screen = c.row < 350;
    EXPECT_EQ(rig.ega().map_mask(), on_screen ? 0x0F : 0x05);
    if (!on_screen) {
      EXPECT_EQ(rig.ega().generation(), before) << "nothing written";
    }
    const std::uint32_t start = on_screen ? c.row * 80u : kPlaneSize;
    for (int p = 0; p < 4; ++p) {
      const std::uint32_t plane_start = static_cast<std::uint32_t>(p) * c.count;
      int wrong = 0;
      for (std::uint32_t o = 0; o < kPlaneSize; ++o) {
        const bool copied = o >= start && o < start + c.count;
        const std::uint8_t expected = copied ? src[plane_start + (o - start)] : marker(p, o);
        if (rig.ega().plane_byte(p, static_cast<std::uint16_t>(o)) != expected && ++wrong <= 3) {
          ADD_FAILURE() << "plane " << p << " offset " << o;
        }
      }
    }
  }
}

// --- Pictures on the screen ---

// A colour for every pixel, so that a shifted row, plane or bit shows.
int colour_at(int x, int y) { return ((x * 7) ^ (y * 11) ^ (x / 13) ^ 9) & 15; }

TEST(PlaneWriterPicture, ShowsRowsFromTheTopLeftAndOnlyTheLastRunOnRemains) {
  fixture::Header reversed;  // entry i holds the default colour of 15 - i
  const fixture::Header standard;
  for (int i = 0; i < 16; ++i)
    std::copy_n(standard.colormap.begin() + 3 * (15 - i), 3, reversed.colormap.begin() + 3 * i);

  struct Case {
    int width, height;
  };
  for (const Case c : {Case{640, 350}, Case{320, 200}, Case{800, 600}, Case{800, 200}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    std::vector<std::vector<int>> pixels;
    for (int y = 0; y < c.height; ++y) {
      std::vector<int>& row = pixels.emplace_back();
      for (int x = 0; x < c.width; ++x) row.push_back(colour_at(x, y));
    }
    PlaneRig rig;
    show(fixture::planar_picture(pixels, reversed));
    EXPECT_EQ(rig.ega().map_mask(), 0x0F);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(rig.ega().palette(i), pc::kDefaultPalette[static_cast<std::size_t>(15 - i)])
          << "register " << i;

    // Below the screen too: the run-on of the last row drawn stays in the row beneath it.
    const int shown = std::min(c.height, 350);
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        int expected = 0;
        if (y < shown && x < c.width) {
          expected = colour_at(x, y);
        } else if (y == shown && x < c.width - 640) {
          expected = colour_at(640 + x, shown - 1);
        }
        if (rig.ega().pixel(x, y) != expected && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(PlaneWriterPicture, MonochromeSetBitsAreColour15InTheFirst350Lines) {
  for (const int height : {200, 480}) {
    SCOPED_TRACE(height);
    std::vector<Bytes> lines;
    for (int y = 0; y < height; ++y) lines.push_back(random_bytes(80, static_cast<unsigned>(y)));
    const auto set_in_file = [&lines](int x, int y) {
      const Bytes& line = lines[static_cast<std::size_t>(y)];
      return ((line[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1) != 0;
    };
    PlaneRig rig;
    show(fixture::mono_picture(lines));
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool set = y < std::min(height, 350) && set_in_file(x, y);
        if (rig.ega().pixel(x, y) != (set ? 15 : 0) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
}

// --- pixels_to_planes ---

TEST(EgaPixelsToPlanes, GathersBitKOfEachPixelIntoPlaneK) {
  struct Case {
    Bytes pixels;
    Bytes planes;
  };
  const Case cases[] = {
      {{1, 2, 4, 8, 0, 15, 0, 0}, {0x84, 0x44, 0x24, 0x14}},
      // Two bytes per plane; the high nibble of a pixel is not a colour bit.
      {{0xF1, 0, 0, 0, 0, 0, 0, 0x08, 0x02, 0, 0, 0, 0, 0, 0, 0x0F},
       {0x80, 0x01, 0x00, 0x81, 0x00, 0x01, 0x01, 0x01}},
  };
  for (const Case& c : cases) {
    PlaneRig rig;
    const FarPtr src = block_of(c.pixels);
    const FarPtr dest = block_of(Bytes(c.planes.size() + 4, 0xEE));
    pixels_to_planes(dest, src, static_cast<std::uint16_t>(c.pixels.size()));
    Bytes expected = c.planes;
    expected.resize(c.planes.size() + 4, 0xEE);
    Bytes got(expected.size());
    rig.m.memory().to_host(got.data(), dest, static_cast<std::uint32_t>(got.size()));
    EXPECT_EQ(got, expected);
  }
}

// --- the routines the run does not call ---

TEST(EgaModeAndMask, TextModeAndTheMapMaskGoThroughTheBiosAndTheSequencer) {
  PlaneRig rig;
  const pc::InterruptRecorder log(rig.m);
  set_ega_mode();
  set_map_mask(0x1A2);  // the low byte; the register keeps four bits
  EXPECT_EQ(rig.ega().map_mask(), 0x02);
  rig.m.memory().write(0xA0000, 0xFF);
  EXPECT_EQ(rig.ega().plane_byte(1, 0), 0xFF);
  EXPECT_EQ(rig.ega().plane_byte(0, 0), 0x00);
  set_text_mode();
  EXPECT_EQ(rig.m.video_bios().mode(), 0x03);
  EXPECT_EQ(log.calls(), (std::vector<pc::InterruptCall>{{0x10, 0x0010}, {0x10, 0x0003}}));
}

// --- start_graphics ---

TEST(EgaStartGraphics, LeavesMode10hClearedWithTheDefaultPaletteAndTheRowTable) {
  PlaneRig rig;
  ASSERT_EQ(row_offset[1], 0);
  const std::uint16_t offsets[] = {0, 1234, 27999};
  for (const std::uint16_t o : offsets) rig.ega().set_plane_byte(2, o, 0x5A);
  rig.ega().set_palette(3, 0x2A);
  rig.map_mask(0x03);

  EXPECT_EQ(exit_status([] { start_graphics(); }), -1);
  EXPECT_EQ(rig.m.console().transcript(), "");
  EXPECT_EQ(rig.m.video_bios().mode(), 0x10);
  EXPECT_EQ(rig.ega().mode(), 0x10);
  EXPECT_EQ(getcolor(), 15) << "the graphics library is started";
  for (std::size_t r = 0; r < 350; ++r) ASSERT_EQ(row_offset[r], r * 80) << r;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(rig.ega().pixel(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(rig.ega().palette_registers(), pc::kDefaultPalette);
  EXPECT_EQ(rig.ega().map_mask(), 0x0F);
}

TEST(EgaStartGraphics, WithoutAUsableAdapterPrintsWhyAndExitsWith1) {
  struct Case {
    const char* what;
    bool ega;
    bool lost_after_detection;  // the adapter answers detectgraph but not initgraph
    std::string text;
  };
  const Case cases[] = {
      {"no adapter", false, false, "No graphics card\n"},
      {"initgraph fails", true, true,
       "Graphics error " + std::to_string(kGrNotDetected) + ": " + grapherrormsg(kGrNotDetected)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaneRig rig(pc::MachineConfig{.ega = c.ega});
    int enquiries = 0;
    if (c.lost_after_detection) {
      rig.m.set_vector(0x10, [&enquiries, bios = rig.m.vector(0x10)](pc::CpuRegs& r) {
        if (r.ah() == 0x12 && ++enquiries > 1) return;  // no adapter answers: BL stays
        bios(r);
      });
    }
    EXPECT_EQ(exit_status([] { start_graphics(); }), 1);
    EXPECT_EQ(rig.m.console().transcript(), c.text);
    EXPECT_EQ(row_offset[1], 0) << "the mode is not set";
  }
}

}  // namespace
}  // namespace glyphcut
