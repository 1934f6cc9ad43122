// Pictures made in memory become 4-plane PCX files; each file is read back by a walk over its
// bytes and by netpbm, and every pixel must show the EGA colour that the conversion names.
#include "convert/to_pcx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "planar_reading.h"

namespace to_pcx_test {
namespace {

using convert::Choices;
using convert::Conversion;
using convert::Picture;
using convert::Rgba;
using planar_reading::ega_rgb;
using planar_reading::Rgb;

// One ink of a picture drawn in characters; with a file index, the picture has a palette.
struct Ink {
  Rgba rgba;
  // Below 0 means no palette entry. Within one legend either all inks have an index or none has,
  // because drawn() looks at one ink to decide for the picture.
  int file_index = -1;
};
using Legend = std::map<char, Ink>;

// The narrowing casts keep the low byte of each shift, so 0xFFAA00 becomes FF, AA, 00 with alpha
// FF.
constexpr Rgba opaque(std::uint32_t rgb) {
  return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb), 0xFF};
}
// What an editor leaves in a transparent pixel's colour is anyone's guess.
constexpr Rgba kClear = {0xFF, 0x00, 0xFF, 0x00};

// Needs at least one row, rows of equal length and an ink for each character used: the width comes
// from the first row alone, and legend.at throws for an unknown character.
Picture drawn(const std::vector<std::string>& rows, const Legend& legend) {
  Picture p;
  p.height = static_cast<int>(rows.size());
  p.width = static_cast<int>(rows[0].size());
  const bool indexed = legend.begin()->second.file_index >= 0;
  for (const std::string& row : rows) {
    for (const char c : row) {
      const Ink& ink = legend.at(c);
      p.rgba.insert(p.rgba.end(), ink.rgba.begin(), ink.rgba.end());
      if (indexed) p.indices.push_back(static_cast<std::uint8_t>(ink.file_index));
    }
  }
  if (indexed) {
    // A full 256 entries, so that any index that fits a byte has its place, such as the 200 of a
    // transparent ink. Entries that no ink claims stay opaque black.
    p.palette.resize(256, Rgba{0, 0, 0, 0xFF});
    for (const auto& [c, ink] : legend)
      p.palette[static_cast<std::size_t>(ink.file_index)] = ink.rgba;
  }
  return p;
}

Picture solid(int width, int height, Rgba rgba) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
  return p;
}

// A refusal is recorded as a test failure, but the caller still gets a Conversion, an empty one. A
// loop over cases can see that from the empty pcx and go on to its next case.
Conversion converted(const Picture& picture, const Choices& choices = {}) {
  auto result = convert::to_pcx(picture, choices);
  if (auto* refusal = std::get_if<std::string>(&result)) {
    ADD_FAILURE() << "refused: " << *refusal;
    return {};
  }
  return std::get<Conversion>(std::move(result));
}

std::string rgb_of(const std::uint8_t* rgba) {
  // Room for the # sign, six digits and the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgba[0], rgba[1], rgba[2]);
  return text;
}

// The written file holds the picture's pixels, each at the index and in the EGA colour that the
// conversion gives its colour, as both readers see them; and the conversion counts each
// colour's pixels and first position right.
void expect_faithful(const Picture& picture, const Conversion& c) {
  const planar_reading::Planar pcx = planar_reading::read_planar(c.pcx);
  for (const std::string& fault : pcx.faults) ADD_FAILURE() << fault;
  ASSERT_EQ(pcx.width, picture.width);
  ASSERT_EQ(pcx.height, picture.height);
  int width = 0, height = 0;
  const std::vector<Rgb> shown = planar_reading::netpbm_pixels(c.pcx, width, height);
  // Equal sizes let one i walk both readings and the source. Together with the equal width checked
  // next, they also settle the height that pcxtoppm saw.
  ASSERT_EQ(shown.size(), pcx.indices.size()) << "pcxtoppm could not read the file";
  ASSERT_EQ(width, picture.width);

  std::vector<std::uint64_t> pixels(c.colours.size());
  // Starts at a position past the last pixel, so a colour that the conversion lists but no pixel
  // has doesn't pass as first seen at 0.
  std::vector<std::size_t> first(c.colours.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::uint8_t* source = &picture.rgba[4 * i];
    const int index = pcx.indices[i];
    std::size_t k = 0;
    for (; k < c.colours.size(); ++k) {
      const convert::ColourFate& f = c.colours[k];
      // Transparent pixels are one colour whatever their RGB, and they never match an opaque one:
      // FF00FF with alpha 0 is not the colour FF00FF. Opaque pixels are matched by RGB.
      const bool same = source[3] == 0
                            ? f.source[3] == 0
                            : f.source[3] != 0 && std::equal(source, source + 3, f.source.begin());
      // The index must match as well, so a pixel written at another colour's index runs the search
      // to its end and fails below.
      if (same && f.index == index) break;
    }
    const auto where = std::to_string(i % static_cast<std::size_t>(width)) + "," +
                       std::to_string(i / static_cast<std::size_t>(width));
    // Must stop here: with k at the end there is no colour to look up in the lines that follow.
    ASSERT_LT(k, c.colours.size())
        << "pixel " << where << " (" << rgb_of(source) << ", alpha " << int{source[3]}
        << ") is at index " << index << ", which no colour of the conversion has";
    const Rgb ega = ega_rgb(c.colours[k].ega);
    // The file's own palette is checked apart from pcxtoppm's output, so a failure tells a wrong
    // entry from a file that the other reader takes differently.
    ASSERT_EQ(pcx.palette[static_cast<std::size_t>(index)], ega) << "palette entry " << index;
    ASSERT_EQ(shown[i], ega) << "pcxtoppm's pixel " << where;
    // The count is still 0 only at a colour's first pixel, and i runs row by row, so this keeps
    // the topmost, then leftmost, position.
    if (pixels[k]++ == 0) first[k] = i;
  }
  for (std::size_t k = 0; k < c.colours.size(); ++k) {
    const convert::ColourFate& f = c.colours[k];
    EXPECT_EQ(f.pixels, pixels[k]) << rgb_of(f.source.data());
    // The position is turned into a row-by-row pixel number: 0,1 in a picture 3 wide is pixel 3.
    EXPECT_EQ(static_cast<std::size_t>(f.first_y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(f.first_x),
              first[k])
        << rgb_of(f.source.data());
  }
}

// The 16 standard colours by index, as levels 0 to 3 of red, green and blue, and as the 6-bit
// values that the default palette gives them.
constexpr std::array<std::array<int, 3>, 16> kStandardLevels = {{{0, 0, 0},
                                                                 {0, 0, 2},
                                                                 {0, 2, 0},
                                                                 {0, 2, 2},
                                                                 {2, 0, 0},
                                                                 {2, 0, 2},
                                                                 {2, 1, 0},
                                                                 {2, 2, 2},
                                                                 {1, 1, 1},
                                                                 {1, 1, 3},
                                                                 {1, 3, 1},
                                                                 {1, 3, 3},
                                                                 {3, 1, 1},
                                                                 {3, 1, 3},
                                                                 {3, 3, 1},
                                                                 {3, 3, 3}}};
// Entry 6 is 14h and not 06h: its levels 2, 1, 0 are AA5500, while 06h would show AAAA00. Entries
// 8 to 15 are 38h plus 0 to 7, that is, all three secondary bits with the primary bits of the
// first eight.
constexpr std::array<std::uint8_t, 16> kStandardEga = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
// The character at position i draws standard colour i, so standard art can be read as its expected
// indices.
constexpr char kHexDigits[] = "0123456789abcdef";

// What a legend's character must become: its index and EGA colour.
struct Fate {
  // Written out by hand in the cases, so it checks the conversion's choice and not just that the
  // file agrees with it.
  int index;
  std::uint8_t ega;
};

struct Accepted {
  std::string name;
  std::vector<std::string> rows;
  // Both this map and fates need an entry for each character in rows, since both are read with
  // at().
  Legend legend;
  Choices choices;
  std::map<char, Fate> fates;
  // Compared by position, and the number of warnings must match too, so an empty list demands a
  // conversion without any.
  std::vector<std::string> warnings;  // a part of each warning, in order
};

// All 16 standard colours spelt with `levels` for 0..3 (and light grey as `grey`), drawn
// in an order of their own, so that neither first appearance nor sorting gives the indices.
Accepted standard_art(std::string name, std::array<int, 4> levels, int grey = -1) {
  // Rows 0 and 1 hold each of the 16 characters once, and so do rows 2 and 3. The first is 9, so
  // numbering by first appearance would give that colour index 0 and fail.
  Accepted a{std::move(name), {"9c3f0a5e", "71b2d486", "e5a0f3c9", "684d2b17"}, {}, {}, {}, {}};
  for (int i = 0; i < 16; ++i) {
    const auto& l = kStandardLevels[static_cast<std::size_t>(i)];
    std::uint32_t rgb = 0;
    for (const int level : l)
      rgb = rgb << 8 | static_cast<std::uint32_t>(levels[static_cast<std::size_t>(level)]);
    // The multiplication repeats the byte in all three components: A2 gives A2A2A2. Only index 7
    // is changed, so the other colours keep the spelling in levels.
    if (i == 7 && grey >= 0) rgb = static_cast<std::uint32_t>(grey) * 0x010101u;
    a.legend[kHexDigits[i]] = {opaque(rgb)};
    a.fates[kHexDigits[i]] = {i, kStandardEga[static_cast<std::size_t>(i)]};
  }
  return a;
}

// Standard art that spells light grey two ways: 17 colours in the file, 16 on the screen.
Accepted with_second_grey(Accepted a) {
  a.name += ", and A8A8A8 beside AAAAAA";
  a.rows[0] += 'G';
  // Row 0 gained a G, so the other rows get a black pixel to stay as long.
  for (std::size_t r = 1; r < a.rows.size(); ++r) a.rows[r] += '0';
  a.legend['G'] = {opaque(0xA8A8A8)};
  a.fates['G'] = {7, 0x07};
  a.warnings = {"#A8A8A8 and #AAAAAA look the same on the screen"};
  return a;
}

// Works on the four rows of 8 that standard_art gives: each becomes 9 long, to match the row of 9
// added here. Art that was already widened would end up with uneven rows.
Accepted with_transparency(Accepted a, std::optional<int> keep) {
  a.name += keep ? ", transparent to " + std::to_string(*keep) : ", transparent to 0";
  a.rows.push_back("..0..f...");
  a.rows[0] += '.';
  for (std::size_t r = 1; r < 4; ++r) a.rows[r] += kHexDigits[r];
  a.legend['.'] = {kClear};
  // Passed on unset when keep is empty, so that case tests the converter's default, expected to be
  // index 0.
  a.choices.transparent = keep;
  const int k = keep.value_or(0);
  // All 16 indices are taken by standard colours, so the transparent pixels share one and show its
  // colour: with 9 they are expected at index 9 as 39h.
  a.fates['.'] = {k, kStandardEga[static_cast<std::size_t>(k)]};
  return a;
}

// Colours off the standard 16: 2Ah is 55AA55, 26h FFAA00, 11h 0055AA.
const Legend kOwnPalette = {{'a', {opaque(0x55AA55), 0}},
                            {'b', {opaque(0x000000), 1}},
                            {'c', {opaque(0xFFAA00), 2}},
                            {'d', {opaque(0x0055A8), 3}}};

// Takes the legend by value, so the caller's stays as it was and kOwnPalette can serve several
// cases.
Legend with(Legend legend, char c, Ink ink) {
  legend[c] = ink;
  return legend;
}

// Each case states its expected indices by hand. In indexed art an opaque colour at file index 20
// calls for renumbering by first appearance, while a transparent entry at 200 leaves the order
// alone. In RGB art with transparent = 1, the inks a and b get 0 and 2, stepping over the reserved
// index. The 72.7 is the straight-line distance from 808080 to AAAAAA: each component differs by
// 42, and 42 times the root of 3 is 72.7; 555555 is 43 off in each, so it loses.
std::vector<Accepted> accepted_cases() {
  std::vector<Accepted> cases = {
      standard_art("standard 00/55/AA/FF", {0x00, 0x55, 0xAA, 0xFF}),
      standard_art("standard 00/54/A8/FC", {0x00, 0x54, 0xA8, 0xFC}),
      standard_art("standard with A2 grey", {0x00, 0x55, 0xAA, 0xFF}, 0xA2),
      standard_art("standard 04/58/A6/F4, at the tolerance's edge", {0x04, 0x58, 0xA6, 0xF4}),
      with_second_grey(standard_art("standard 00/55/AA/FF", {0x00, 0x55, 0xAA, 0xFF})),
      with_transparency(standard_art("standard 00/54/A8/FC", {0x00, 0x54, 0xA8, 0xFC}), {}),
      with_transparency(standard_art("standard 00/54/A8/FC", {0x00, 0x54, 0xA8, 0xFC}), 9),
      {"two spellings of light grey share its index",
       {"0gG", "G00"},
       {{'0', {opaque(0x000000)}}, {'g', {opaque(0xA8A8A8)}}, {'G', {opaque(0xAAAAAA)}}},
       {},
       {{'0', {0, 0x00}}, {'g', {7, 0x07}}, {'G', {7, 0x07}}},
       {"#A8A8A8 and #AAAAAA look the same on the screen (EGA 07h, light grey)"}},
      {"indexed art keeps its own order",
       {"dcba", "abcd"},
       kOwnPalette,
       {},
       {{'a', {0, 0x2A}}, {'b', {1, 0x00}}, {'c', {2, 0x26}}, {'d', {3, 0x11}}},
       {}},
      {"indexed art with an index above 15 goes by first appearance",
       {"dcba", "abcd"},
       with(kOwnPalette, 'd', {opaque(0x0055A8), 20}),
       {},
       {{'d', {0, 0x11}}, {'c', {1, 0x26}}, {'b', {2, 0x00}}, {'a', {3, 0x2A}}},
       {}},
      {"indexed art's transparent pixels take colour 0 and look like it",
       {".ab", "ba."},
       {{'a', {opaque(0x55AA55), 0}}, {'b', {opaque(0xFFAA00), 1}}, {'.', {kClear, 200}}},
       {},
       {{'a', {0, 0x2A}}, {'b', {1, 0x26}}, {'.', {0, 0x2A}}},
       {}},
      {"RGB art goes by first appearance, transparent at 0",
       {".ab", "ba."},
       {{'a', {opaque(0x55AA55)}}, {'b', {opaque(0xFFAA00)}}, {'.', {kClear}}},
       {},
       {{'.', {0, 0x00}}, {'a', {1, 0x2A}}, {'b', {2, 0x26}}},
       {}},
      {"RGB art goes by first appearance, transparent at 1",
       {".ab", "ba."},
       {{'a', {opaque(0x55AA55)}}, {'b', {opaque(0xFFAA00)}}, {'.', {kClear}}},
       {.transparent = 1},
       {{'a', {0, 0x2A}}, {'.', {1, 0x01}}, {'b', {2, 0x26}}},
       {}},
      {"colours near EGA ones take the nearest",
       {"ab", "ba"},
       {{'a', {opaque(0x50A05A)}}, {'b', {opaque(0xA2A2A2)}}},
       {},
       {{'a', {0, 0x2A}}, {'b', {1, 0x07}}},
       {}},
      {"a far colour takes the nearest when told to",
       {"ab", "ba"},
       {{'a', {opaque(0x808080)}}, {'b', {opaque(0x55AA55)}}},
       {.nearest = true},
       {{'a', {0, 0x07}}, {'b', {1, 0x2A}}},
       {"#808080 is drawn as the nearest EGA colour, #AAAAAA (EGA 07h, light grey), 72.7 away"}},
  };
  // Sixteen colours and transparent pixels: no index is left, so they share colour 0.
  Accepted full{"16 colours and transparent pixels share colour 0",
                {"ABCDEFGH", "IJKLMNOP", "..A..P.."}};
  // The values 10h to 1Fh all have the secondary green bit, so this set differs from the default
  // palette and keeps its order of first appearance, A to P. A is 10h, or 005500, and the
  // transparent pixels are expected to look like it.
  for (int i = 0; i < 16; ++i) {
    const auto ega = static_cast<std::uint8_t>(0x10 + i);
    const Rgb rgb = ega_rgb(ega);
    full.legend[static_cast<char>('A' + i)] = {
        opaque(static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]))};
    full.fates[static_cast<char>('A' + i)] = {i, ega};
  }
  full.legend['.'] = {kClear};
  full.fates['.'] = {0, 0x10};
  cases.push_back(full);
  return cases;
}

TEST(ToPcx, EachColourGetsItsIndexAndEgaColour) {
  for (const Accepted& a : accepted_cases()) {
    SCOPED_TRACE(a.name);
    const Picture picture = drawn(a.rows, a.legend);
    const Conversion c = converted(picture, a.choices);
    // The refusal was already reported by converted(), and there is no file to compare.
    if (c.pcx.empty()) continue;
    expect_faithful(picture, c);
    const auto pcx = planar_reading::read_planar(c.pcx);
    for (std::size_t i = 0; i < pcx.indices.size(); ++i) {
      // Undoes the row-by-row order: in a picture 9 wide, pixel 10 is row 1, column 1.
      const char ink = a.rows[i / a.rows[0].size()][i % a.rows[0].size()];
      const Fate want = a.fates.at(ink);
      ASSERT_EQ(pcx.indices[i], want.index) << "'" << ink << "'";
      ASSERT_EQ(pcx.palette[static_cast<std::size_t>(want.index)], ega_rgb(want.ega))
          << "'" << ink << "'";
    }
    // The equal count makes the indexing below valid and catches a warning that nobody expected.
    ASSERT_EQ(c.warnings.size(), a.warnings.size());
    for (std::size_t i = 0; i < a.warnings.size(); ++i) {
      EXPECT_NE(c.warnings[i].find(a.warnings[i]), std::string::npos) << c.warnings[i];
    }
  }
}

TEST(ToPcx, StandardArtGetsTheDefaultPaletteWhole) {
  // A few standard colours only: the entries they leave hold the rest of the default palette.
  const Picture picture = drawn({"0f", "e9"}, {{'0', {opaque(0x000000)}},
                                               {'f', {opaque(0xFCFCFC)}},
                                               {'e', {opaque(0xFCFC54)}},
                                               {'9', {opaque(0x5454FC)}}});
  const auto pcx = planar_reading::read_planar(converted(picture).pcx);
  // Only entries 0, 9, 14 and 15 are used by the picture. The other twelve are checked as well,
  // which the pixel comparisons elsewhere can't do. A refused picture fails here too, as its empty
  // file leaves the palette black.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(pcx.palette[i], ega_rgb(kStandardEga[i])) << i;
}

struct Refused {
  std::string name;
  Picture picture;
  Choices choices;
  // Parts that must all be in the message, in any order; none of the parts in the next list may
  // be.
  std::vector<std::string> says;
  std::vector<std::string> never_says;
};

// 17 colours, colour k (#000000, #0A0000 ... #A00000) on k + 1 pixels.
Picture seventeen_colours() {
  Picture p;
  p.height = 1;
  for (std::uint32_t k = 0; k < 17; ++k) {
    for (std::uint32_t n = 0; n <= k; ++n) {
      // The shift applies after the multiplication: k = 9 gives 90, or 5A, in red. The widths add
      // up to 1 + 2 + ... + 17 = 153 pixels in the one row.
      const Rgba rgba = opaque(k * 10 << 16);
      p.rgba.insert(p.rgba.end(), rgba.begin(), rgba.end());
      ++p.width;
    }
  }
  return p;
}

TEST(ToPcx, RefusesWhatTheScreenCannotShow) {
  // The first two inks are exact EGA colours, so only 808080 breaks the limit of 24. The message
  // must name that one and leave the others out.
  const Legend far = {
      {'a', {opaque(0x55AA55)}}, {'b', {opaque(0xFFAA00)}}, {'c', {opaque(0x808080)}}};
  const Legend partly = {
      {'a', {opaque(0x55AA55)}}, {'.', {kClear}}, {'h', {Rgba{0x55, 0xAA, 0x55, 0x80}}}};
  // With 17 colours the message is expected to name the ones with the most pixels: 5A0000 with 10
  // is still in, 500000 with 9 is not. Positions read as x,y: in the rows aab and cbc, the first c
  // is at 0,1.
  const std::vector<Refused> cases = {
      {"17 colours",
       seventeen_colours(),
       {},
       {"17 colours", "#A00000: 17 pixels", "#5A0000: 10 pixels"},
       {"#500000", "#000000"}},
      {"a far colour",
       drawn({"aab", "cbc"}, far),
       {},
       {"1 colour is farther than 24", "#808080: 2 pixels, the first at 0,1",
        "the nearest is #AAAAAA (EGA 07h, light grey), 72.7 away", "--nearest"},
       {"#55AA55", "#FFAA00"}},
      {"a far colour in indexed art",
       drawn({"aab", "cbc"}, {{'a', {opaque(0x55AA55), 0}},
                              {'b', {opaque(0xFFAA00), 1}},
                              {'c', {opaque(0x808080), 2}}}),
       {},
       {"#808080: 2 pixels, the first at 0,1"},
       {}},
      {"partly transparent pixels",
       drawn({"a.a", "hh."}, partly),
       {},
       {"partly transparent", "at 0,1 (alpha 128)", "2 in all"},
       {}},
      {"partly transparent pixels, before too many colours",
       [] {
         Picture p = seventeen_colours();
         // The alpha byte of pixel 20, which is at 20,0 as the picture has one row. FE is almost
         // opaque and must still be refused, with this complaint coming in place of the one about
         // 17 colours.
         p.rgba[4 * 20 + 3] = 0xFE;
         return p;
       }(),
       {},
       {"partly transparent", "at 20,0 (alpha 254)", "1 in all"},
       {"17 colours"}},
      {"a transparent colour out of range",
       solid(2, 2, opaque(0)),
       {.transparent = 16},
       {"0 to 15, not 16"},
       {}},
      {"too wide for the header", solid(65536, 1, opaque(0)), {}, {"65536 x 1", "65535"}, {}},
      {"no pixels", Picture{}, {}, {"no pixels"}, {}},
  };
  for (const Refused& r : cases) {
    SCOPED_TRACE(r.name);
    const auto result = convert::to_pcx(r.picture, r.choices);
    const auto* message = std::get_if<std::string>(&result);
    // Has to end the test here, because the loops below read through the pointer, and it is null
    // when the picture was accepted.
    ASSERT_NE(message, nullptr) << "accepted";
    for (const std::string& part : r.says)
      EXPECT_NE(message->find(part), std::string::npos) << *message;
    for (const std::string& part : r.never_says)
      EXPECT_EQ(message->find(part), std::string::npos) << *message;
  }
}

TEST(ToPcx, APictureLargerThanTheScreenIsKeptWholeWithAWarning) {
  // The first size fits exactly and must bring no warning. The next two are over by one in width
  // alone and in height alone, and the last in both.
  const struct {
    int width, height;
    bool warned;
  } cases[] = {{640, 350, false}, {641, 1, true}, {1, 351, true}, {700, 400, true}};
  for (const auto& size : cases) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const Picture picture = solid(size.width, size.height, opaque(0xA8A8A8));
    const Conversion c = converted(picture);
    // Compares the full width and height, so a file cut down to 640 x 350 would fail.
    expect_faithful(picture, c);
    const std::string said = std::to_string(size.width) + " x " + std::to_string(size.height) +
                             " pixels: the screen shows its top-left 640 x 350";
    if (size.warned) {
      // Must come before the element is read, since a missing warning would leave nothing at
      // position 0.
      ASSERT_EQ(c.warnings.size(), 1u);
      EXPECT_NE(c.warnings[0].find(said), std::string::npos) << c.warnings[0];
    } else {
      EXPECT_TRUE(c.warnings.empty());
    }
  }
}

// Slices end at byte boundaries that runs of 63 do not: white is all bytes FF, which are
// always coded as runs, and stripes give every kind of byte.
TEST(ToPcx, RunsStopAtEverySliceEnd) {
  // Widths around a byte, a 16-bit word and a run of 63. A slice of width 512 has 64 bytes, one
  // more than a run can hold; 1000 gives 126 bytes, exactly two full runs; 1016 gives 128, two
  // runs and 2 bytes left.
  for (const int width : {1, 7, 8, 9, 16, 17, 504, 505, 512, 1000, 1016}) {
    SCOPED_TRACE(width);
    // White is index 15, so the four planes of a row hold the same bytes. A coder that didn't stop
    // at the slice end would join them, and read_planar would note a run crossing it.
    expect_faithful(solid(width, 2, opaque(0xFFFFFF)),
                    converted(solid(width, 2, opaque(0xFFFFFF))));
    Picture stripes = solid(width, 3, opaque(0));
    for (std::size_t i = 0; i < stripes.rgba.size() / 4; ++i) {
      const auto x = i % static_cast<std::size_t>(width);
      const auto y = i / static_cast<std::size_t>(width);
      // Stripes are 3 pixels wide and move on by one colour a row. As 3 doesn't divide 8, their
      // edges fall at changing places within the bytes.
      const Rgb rgb = ega_rgb(kStandardEga[(x / 3 + y) % 16]);
      // Copies three bytes only, so the alpha of FF from solid() stays.
      std::copy(rgb.begin(), rgb.end(), stripes.rgba.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }
    expect_faithful(stripes, converted(stripes));
  }
}

// Random pictures of runs, some with a palette, some with transparent pixels, each colour spelt
// a little off one of the EGA's 64.
TEST(ToPcx, RandomPicturesComeBackPixelForPixel) {
  // A fixed seed, so a failing round can be run again with the same library.
  std::mt19937 random(20240517);
  const auto below = [&random](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  for (int round = 0; round < 60; ++round) {
    const int colours = 1 + below(16);
    std::vector<int> egas(64);
    std::iota(egas.begin(), egas.end(), 0);
    // The inks take the first values of a shuffled list without repeats, so no two of them stand
    // for the same EGA colour. The check on users at the end rests on this.
    std::shuffle(egas.begin(), egas.end(), random);
    std::vector<Rgba> inks;
    for (int k = 0; k < colours; ++k) {
      const Rgb exact = ega_rgb(static_cast<std::uint8_t>(egas[static_cast<std::size_t>(k)]));
      Rgba ink{0, 0, 0, 0xFF};
      for (std::size_t c = 0; c < 3; ++c) {
        // Moves each component by -3 to 3, held within 0 to 255. That is at most 5.2 in all, while
        // EGA levels are 85 apart, so the nearest colour is still the one the ink came from.
        ink[c] = static_cast<std::uint8_t>(std::clamp(exact[c] + below(7) - 3, 0, 255));
      }
      inks.push_back(ink);
    }
    const bool clear = below(3) == 0;
    // At most 239, so the last of 16 inks lands at 254 and entry 255 stays free for the
    // transparent colour.
    const int offset = below(2) == 0 ? 0 : below(240);  // a palette's indices, maybe past 15
    Picture p;
    p.width = 1 + below(600);
    p.height = 1 + below(6);
    const bool indexed = below(2) == 0;
    const std::size_t count =
        static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    while (p.rgba.size() < 4 * count) {
      // When transparency is on, one draw in colours + 1 gives -1, which stands for the
      // transparent ink.
      const int k = clear ? below(colours + 1) - 1 : below(colours);
      const Rgba ink = k < 0 ? kClear : inks[static_cast<std::size_t>(k)];
      // A run of 1 to 150 pixels that may pass over row ends. The second condition cuts the last
      // one so that the picture has exactly count pixels.
      for (int n = 1 + below(150); n > 0 && p.rgba.size() < 4 * count; --n) {
        p.rgba.insert(p.rgba.end(), ink.begin(), ink.end());
        if (indexed) p.indices.push_back(static_cast<std::uint8_t>(k < 0 ? 255 : k + offset));
      }
    }
    if (indexed) {  // each pixel's colour is its entry's, as a decoder gives them
      p.palette.assign(256, Rgba{0, 0, 0, 0xFF});
      for (std::size_t k = 0; k < inks.size(); ++k)
        p.palette[k + static_cast<std::size_t>(offset)] = inks[k];
      // Set even when no pixel is transparent, so an unused clear entry is covered too.
      p.palette[255] = kClear;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const Conversion c = converted(p);
    if (c.pcx.empty()) continue;
    expect_faithful(p, c);
    std::vector<int> users(16);
    for (const auto& f : c.colours) {
      // Transparent pixels are left out because they may share an index with a colour, as they
      // must when 16 are in use. Two opaque inks may not share, since each has an EGA colour of
      // its own.
      if (f.source[3] != 0) {
        EXPECT_EQ(++users[static_cast<std::size_t>(f.index)], 1) << "index " << f.index;
      }
    }
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A newline at the end of the text adds no empty line, so the count of lines can be compared
  // exactly.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ToPcx, TheReportHasALinePerColourInColumns) {
  const struct {
    std::string name;
    Picture picture;
    // In a line with several parts, the last must be the pixel count, as the column check takes
    // its end.
    std::vector<std::vector<std::string>> lines;  // parts of each line after the rule, in order
  } cases[] = {
      {"standard",
       drawn({"0g.", "g00"},
             {{'0', {opaque(0x000000)}}, {'g', {opaque(0xA8A8A8)}}, {'.', {kClear}}}),
       {{"transparent", "-> index 0 (black, EGA 00h)", "1 pixel"},
        {"#000000", "-> index 0 (black, EGA 00h)", "distance  0.0", "3 pixels"},
        {"#A8A8A8", "-> index 7 (light grey, EGA 07h)", "distance  3.5", "2 pixels"}}},
      {"first appearance",
       drawn({"ab", "bb"}, {{'a', {opaque(0x808080)}}, {'b', {opaque(0x50A05A)}}}),
       {{"#808080", "-> index 0 (light grey, EGA 07h)", "distance 72.7", "1 pixel"},
        {"#50A05A", "-> index 1 (EGA 2Ah)", "distance 12.2", "3 pixels"},
        {"warning: #808080 is drawn as the nearest"}}},
  };
  for (const auto& r : cases) {
    SCOPED_TRACE(r.name);
    // Needed for the second picture, whose 808080 is 72.7 away and would be refused otherwise. The
    // first picture has no far colour.
    const Conversion c = converted(r.picture, {.nearest = true});
    const std::vector<std::string> lines = lines_of(convert::report(c));
    ASSERT_EQ(lines.size(), 1 + r.lines.size()) << convert::report(c);
    EXPECT_EQ(lines[0], "colours: " + c.rule);
    std::size_t arrow = std::string::npos;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      std::size_t at = 0;
      for (const std::string& part : r.lines[i]) {
        // Each search starts where the previous part was found, so the parts must appear in the
        // given order.
        at = lines[i + 1].find(part, at);
        ASSERT_NE(at, std::string::npos) << "'" << part << "' in '" << lines[i + 1] << "'";
      }
      // A warning is given as a single part and has no columns to line up.
      if (r.lines[i].size() > 1) {
        // The first colour line sets the column and the later ones are held to it.
        if (arrow == std::string::npos) arrow = lines[i + 1].find("->");
        EXPECT_EQ(lines[i + 1].find("->"), arrow) << lines[i + 1];
        // Compares where the counts end, not where they start: "1 pixel" and "3 pixels" differ in
        // length but must finish at the same column as on the first colour line.
        EXPECT_EQ(lines[i + 1].find(r.lines[i].back()) + r.lines[i].back().size(),
                  lines[1].find(r.lines[0].back()) + r.lines[0].back().size())
            << "the counts end in one column";
      }
    }
  }
}

}  // namespace
}  // namespace to_pcx_test
