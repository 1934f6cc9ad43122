// The mask and the sprite of an icon for a transparent colour K: drawn as putimage draws them,
// mask with AND and then sprite with OR, they leave the background where the icon has K and
// show the icon elsewhere; and their blocks are laid out as getimage lays out its own.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/icon.h"

namespace core {
namespace {

// An icon whose pixel (x, y) is `colour(x, y)`.
template <typename Colour>
Icon icon_of(int width, int height, Colour colour) {
  Icon icon{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) icon.pixels.push_back(static_cast<std::uint8_t>(colour(x, y)));
  }
  return icon;
}

Icon parsed_block(const std::string& block) {
  auto parsed = parse_icon(block);
  if (const auto* why = std::get_if<std::string>(&parsed)) ADD_FAILURE() << *why;
  return std::get<Icon>(parsed);
}

// Every bit past the right edge in each plane row, and the two bytes after the rows.
bool unused_bits_clear(const std::string& block, int width, int height) {
  const auto bytes = static_cast<std::size_t>((width + 7) / 8);
  const auto unused = static_cast<unsigned>(0xFFu >> ((width - 1) % 8 + 1));
  for (std::size_t row = 0; row < 4 * static_cast<std::size_t>(height); ++row) {
    if ((static_cast<unsigned char>(block[4 + row * bytes + bytes - 1]) & unused) != 0) {
      return false;
    }
  }
  return block.substr(block.size() - 2) == std::string(2, '\0');
}

TEST(MaskedIcon, MaskThenSpriteDrawTheIconWithItsColourKTransparent) {
  struct Case {
    const char* what;
    int width, height, k;
    int (*colour)(int x, int y);
  };
  const Case cases[] = {
      {"K at the first pixel only", 13, 3, 7, [](int x, int y) { return x + y == 0 ? 7 : 2; }},
      {"K at the last pixel of a row 13 wide", 13, 2, 9,
       [](int x, int) { return x == 12 ? 9 : x % 16; }},
      {"every colour, 17 wide", 17, 5, 4, [](int x, int y) { return (x + 3 * y) % 16; }},
      {"K = 0 among others", 9, 4, 0, [](int x, int y) { return (x * y) % 3; }},
      {"K = 15 among others", 8, 2, 15, [](int x, int y) { return (x + y) % 2 == 0 ? 15 : x; }},
      {"K everywhere", 5, 3, 6, [](int, int) { return 6; }},
      {"K nowhere", 24, 2, 3, [](int x, int) { return x % 3 == 0 ? 12 : 1; }},
      {"one pixel of K", 1, 1, 11, [](int, int) { return 11; }},
      {"a column of 7 wide, K = 0 at the edge", 7, 6, 0, [](int x, int) { return x == 6 ? 0 : 5; }},
  };
  std::mt19937 random(18);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Icon icon = icon_of(c.width, c.height, c.colour);
    const MaskedIcon masked = masked_icon(icon, c.k);
    const std::string block = icon_block(icon);
    for (const std::string* made : {&masked.mask, &masked.sprite}) {
      ASSERT_EQ(made->size(), block.size());
      EXPECT_EQ(made->substr(0, 4), block.substr(0, 4));  // the same size words
      EXPECT_TRUE(unused_bits_clear(*made, c.width, c.height));
    }
    const Icon mask = parsed_block(masked.mask);
    const Icon sprite = parsed_block(masked.sprite);
    if (c.k == 0) {
      EXPECT_EQ(masked.sprite, block);
    }
    // putimage's AND and OR work on each plane bit: over backgrounds of every colour.
    for (int round = 0; round < 4; ++round) {
      for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
        const auto background = static_cast<std::uint8_t>(random() % 16);
        const int drawn = (background & mask.pixels[i]) | sprite.pixels[i];
        EXPECT_EQ(drawn, icon.pixels[i] == c.k ? background : icon.pixels[i])
            << "pixel " << i << " over colour " << int{background};
      }
    }
  }
}

// A case worked by hand: 3 x 1 pixels of colours 5, 3, 5 with K = 5.
TEST(MaskedIcon, AWorkedCase) {
  const MaskedIcon masked = masked_icon(Icon{3, 1, {5, 3, 5}}, 5);
  // All four planes set at x = 0 and 2: bits 7 and 5.
  EXPECT_EQ(masked.mask, std::string("\x02\x00\x00\x00\xA0\xA0\xA0\xA0\x00\x00", 10));
  // Colour 3 at x = 1 (bit 6) in planes 1 and 0 only.
  EXPECT_EQ(masked.sprite, std::string("\x02\x00\x00\x00\x00\x00\x40\x40\x00\x00", 10));
}

// The block of a parsed icon is the block it was parsed from, for blocks as getimage makes
// them: the unused bits and the two bytes after the rows 0.
TEST(MaskedIcon, AnIconsBlockIsTheBlockItCameFrom) {
  for (const int width : {1, 7, 8, 9, 16, 23, 640}) {
    const Icon icon = icon_of(width, 3, [](int x, int y) { return (x * 7 + y * 5) % 16; });
    const std::string block = icon_block(icon);
    EXPECT_EQ(block.size(), icon_block_size(width, 3));
    EXPECT_TRUE(unused_bits_clear(block, width, 3));
    EXPECT_EQ(parsed_block(block).pixels, icon.pixels) << width;
  }
}

}  // namespace
}  // namespace core
