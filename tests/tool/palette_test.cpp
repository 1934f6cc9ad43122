/*
 * Checks how the 48-byte colour map of a PCX header becomes EGA palette registers. The conversion
 * tests run both converters over the same triples and compare them with fixed values. The register
 * tests then build a PaletteRig, whose constructor must finish before anything is loaded, because
 * it starts graphics and hooks int 10h on its own emulated machine. What a load did is judged from
 * two sides: the recorded BIOS calls and the registers the EGA ends up with. The last test goes
 * through load_pcx with whole picture files.
 */
#include "tool/ega/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "tool/ega/ega.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"
#include "tool/pcx/pcx.h"
#include "tool/pcx_fixture.h"

namespace glyphcut {
namespace {

using Registers = std::array<std::uint8_t, 16>;

// The two converters, which must agree byte for byte.
void via_ega(std::uint8_t* dest, const std::uint8_t* src, int count) {
  pcx_palette_to_ega(dest, src, static_cast<std::uint16_t>(count));
}
void via_triples(std::uint8_t* dest, const std::uint8_t* src, int count) {
  rgb_triples_to_ega(dest, src, static_cast<std::int16_t>(count));
}
// Gives both converters one signature, since their own count parameters differ in signedness; the
// name labels failures.
struct Converter {
  const char* name;
  void (*convert)(std::uint8_t*, const std::uint8_t*, int);
};
constexpr Converter kConverters[] = {{"pcx_palette_to_ega", via_ega},
                                     {"rgb_triples_to_ega", via_triples}};

// A fresh machine with graphics started; int 10h palette loads are recorded as
// (register << 8 | value) and then served by the BIOS.
struct PaletteRig {
  PaletteRig() : use(m) {
    load_program();
    // The capture reads the old vector before set_vector replaces it, so bios is the previous
    // handler and the hook doesn't call itself.
    m.set_vector(0x10, [this, bios = m.vector(0x10)](pc::CpuRegs& r) {
      // AX = 1000h sets one register, with its number in BL and the value in BH: register 3 with
      // value 39h is recorded as 0339h. Other int 10h calls pass through unrecorded.
      if (r.ax == 0x1000) loads.push_back(static_cast<std::uint16_t>(r.bl() << 8 | r.bh()));
      bios(r);
    });
    start_graphics();
    // Drops whatever start-up loaded, so a test sees only its own loads.
    loads.clear();
  }
  [[nodiscard]] Registers registers() const { return m.ega()->palette_registers(); }
  pc::Machine m;
  // Must stay declared after m: it is built on a live machine and destroyed before it.
  pc::UseMachine use;
  std::vector<std::uint16_t> loads;
};

// The same seed gives the same map, so a seed printed by a failing test reproduces it.
std::array<std::uint8_t, 48> random_map(unsigned seed) {
  std::mt19937 rng(seed);
  std::array<std::uint8_t, 48> map{};
  for (auto& b : map) b = static_cast<std::uint8_t>(rng());
  return map;
}

// --- Conversion ---

TEST(PaletteConversion, StandardColourMapGivesTheDefaultPalette) {
  const fixture::Header standard;
  for (const Converter& c : kConverters) {
    Registers got{};
    c.convert(got.data(), standard.colormap.data(), 16);
    EXPECT_EQ(got, pc::kDefaultPalette) << c.name;
  }
}

TEST(PaletteConversion, EachComponentHasFourLevelsAtItsThresholds) {
  struct Case {
    std::uint8_t r, g, b;
    std::uint8_t value;
  };
  // The first case adds up as red 128 -> 04h, green 64 -> 20h >> 1 = 10h and blue 192 -> 24h >> 2
  // = 09h, together 1Dh.
  std::vector<Case> cases = {{128, 64, 192, 0x1D}, {200, 100, 50, 0x34}, {255, 255, 255, 0x3F}};
  // Per component value: the red bits; green and blue are the same bits shifted right by 1 and 2.
  const std::pair<std::uint8_t, std::uint8_t> red_levels[] = {{0, 0x00},   {51, 0x00},  {52, 0x20},
                                                              {119, 0x20}, {120, 0x04}, {187, 0x04},
                                                              {188, 0x24}, {255, 0x24}};
  // Both ends of each level are tried with the other two components at 0, so a shifted threshold
  // or a wrong bit shows up alone.
  for (const auto& [v, red] : red_levels) {
    cases.push_back({v, 0, 0, red});
    cases.push_back({0, v, 0, static_cast<std::uint8_t>(red >> 1)});
    cases.push_back({0, 0, v, static_cast<std::uint8_t>(red >> 2)});
  }
  for (const Converter& conv : kConverters) {
    for (const Case& c : cases) {
      const std::uint8_t triple[3] = {c.r, c.g, c.b};
      // EEh is above 3Fh, the largest expected value, so a converter that writes nothing fails.
      std::uint8_t got = 0xEE;
      conv.convert(&got, triple, 1);
      EXPECT_EQ(got, c.value) << conv.name << " (" << int{c.r} << ", " << int{c.g} << ", "
                              << int{c.b} << ")";
    }
  }
}

TEST(PaletteConversion, TriplesRouteConvertsNothingForACountBelow1) {
  const fixture::Header standard;
  for (const std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
    Registers dest;
    dest.fill(0xEE);
    // Called directly because the other converter takes an unsigned count, where -1 would mean
    // 65535.
    rgb_triples_to_ega(dest.data(), standard.colormap.data(), count);
    EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](auto b) { return b == 0xEE; })) << count;
  }
}

// --- Loading the registers ---

TEST(PaletteRegisters, LoadsRegistersInOrderAndNeverMoreThan16) {
  std::array<std::uint8_t, 20> table{};
  // The values run from 3Fh down to 19h without repeating, so a swapped register shows. Entries 16
  // to 19 are there to reveal loads past the sixteenth.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(0x3F - 2 * i);
  for (const std::int16_t count :
       {std::int16_t{20}, std::int16_t{16}, std::int16_t{3}, std::int16_t{0}}) {
    SCOPED_TRACE(count);
    PaletteRig rig;
    set_ega_palette(table.data(), count);
    std::vector<std::uint16_t> expected_loads;
    // Registers from the count upwards must keep their defaults.
    Registers expected = pc::kDefaultPalette;
    const auto loaded = static_cast<std::size_t>(std::min<int>(count, 16));
    for (std::size_t i = 0; i < loaded; ++i) {
      expected_loads.push_back(static_cast<std::uint16_t>(i << 8 | table[i]));
      expected[i] = table[i];
    }
    EXPECT_EQ(rig.loads, expected_loads);
    EXPECT_EQ(rig.registers(), expected);
  }
}

TEST(PaletteRoutes, BiosAndLibraryRoutesLoadTheSameRegisters) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    const auto map = random_map(seed);
    Registers bytes{};
    Registers triples{};
    via_ega(bytes.data(), map.data(), 16);
    via_triples(triples.data(), map.data(), 16);
    ASSERT_EQ(bytes, triples) << "seed " << seed;

    for (std::uint8_t planes = 1; planes <= 4; ++planes) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", planes " + std::to_string(planes));
      // 2, 4, 8 or 16 entries; the comparison still covers all 16 registers, including those not
      // loaded.
      const int count = 1 << planes;
      PaletteRig bios;
      Registers converted{};
      pcx_palette_to_ega(converted.data(), map.data(), static_cast<std::uint16_t>(count));
      set_ega_palette(converted.data(), static_cast<std::int16_t>(count));

      PaletteRig library;
      pcx_palette_to_bgi(map.data(), planes);
      ASSERT_EQ(library.registers(), bios.registers());
      // The library's own copy follows what it loaded.
      palettetype kept{};
      getpalette(&kept);
      for (std::size_t i = 0; i < 16; ++i)
        ASSERT_EQ(kept.colors[i], static_cast<std::int8_t>(library.registers()[i])) << i;
    }
  }
}

TEST(PaletteRoutes, LoaderSetsThePaletteOfA16ColourPictureOnly) {
  fixture::Header reversed;
  const fixture::Header standard;
  // Entry i takes triple 15 - i, so entry 0 comes from bytes 45 to 47.
  for (int i = 0; i < 16; ++i)
    std::copy_n(standard.colormap.begin() + 3 * (15 - i), 3, reversed.colormap.begin() + 3 * i);
  fixture::Header zero;
  zero.colormap.fill(0);

  std::vector<std::vector<int>> every_colour(2, std::vector<int>(16));
  for (std::vector<int>& row : every_colour) std::iota(row.begin(), row.end(), 0);

  Registers reversed_registers{};
  // Holds because the standard map converts to the default palette entry by entry, so reversing
  // the triples reverses the registers.
  for (std::size_t i = 0; i < 16; ++i) reversed_registers[i] = pc::kDefaultPalette[15 - i];

  struct Case {
    const char* what;
    fixture::Bytes file;
    Registers registers;
    // Tells a palette that was never loaded from one loaded with the values already there.
    std::size_t loads;
  };
  // The monochrome file carries the reversed map too, so loading it by mistake would change the
  // registers.
  const Case cases[] = {
      {"16 colours", fixture::planar_picture(every_colour, reversed), reversed_registers, 16},
      {"16 colours, all-black map", fixture::planar_picture(every_colour, zero), Registers{}, 16},
      {"monochrome", fixture::mono_picture({{0xFF, 0x0F}}, reversed), pc::kDefaultPalette, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    PaletteRig rig;
    ASSERT_EQ(load_pcx(dir.write("PIC.PCX", c.file).c_str()), 0);
    EXPECT_EQ(rig.loads.size(), c.loads);
    EXPECT_EQ(rig.registers(), c.registers);
  }
}

}  // namespace
}  // namespace glyphcut
