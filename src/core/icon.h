// An .ICN file as an image: the image block that getimage fills, two size words and then, for
// each row, the rows of planes 3, 2, 1 and 0, and two bytes after them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace core {

// The bytes of the image block of a box of w x h pixels: two size words, four plane rows of
// whole bytes for each row, and two bytes after them. One block holds at most kLargestBlock.
constexpr std::size_t icon_block_size(int w, int h) {
  return 6 + 4 * ((static_cast<std::size_t>(w) + 7) / 8) * static_cast<std::size_t>(h);
}
inline constexpr std::size_t kLargestBlock = 0xFFFF;

// The screen as the adapter stores it: a word for each address of the visible screen, plane
// k in bits 8k to 8k+7.
using Planes = std::vector<std::uint32_t>;

// The icon file of the box (x1,y1)-(x2,y2), corners in any order, on the screen: the size
// words, the rows of planes 3 to 0, and two zero bytes. `rows` holds the screen's words from
// row `first_row` on, at least as far as the box's bottom row.
std::string image_block(std::span<const std::uint32_t> rows, int first_row, int x1, int y1, int x2,
                        int y2);

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices 0-15, top row first
};

// The icon in `bytes`, or why they are not one: too short for the size words, or a length that
// is not the one that the size words call for (the block is 6 + 4 x B x H bytes, B the bytes
// of one plane row, and one block holds at most 65535).
std::variant<Icon, std::string> parse_icon(const std::string& bytes);

// The image block of `icon`: its size words, its pixels in planes 3 to 0 with the unused low
// bits of each row's last byte 0, and two zero bytes, as getimage makes it and our files hold.
std::string icon_block(const Icon& icon);

// A sprite drawn with colour K transparent: putimage of the mask with AND, then of the sprite
// with OR, leaves the background where the icon has K and shows the icon elsewhere. The mask
// is colour 15 where the icon has K and 0 elsewhere; the sprite is the icon with K turned to
// 0, which for K = 0 is the icon itself.
struct MaskedIcon {
  std::string mask;    // NAME.MSK
  std::string sprite;  // NAME.SPR
};
MaskedIcon masked_icon(const Icon& icon, int transparent);

// The icon's pixels as RGB triples, in the colours of `palette` (16 palette register values).
std::vector<std::uint8_t> icon_rgb(const Icon& icon, const std::array<std::uint8_t, 16>& palette);

}  // namespace core
