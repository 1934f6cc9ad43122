// An .ICN file as an image: the image block that getimage fills, two size words and then, for
// each row, the rows of planes 3, 2, 1 and 0, and two bytes after them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace host {

// The bytes of the image block of a box of w x h pixels: two size words, four plane rows of
// whole bytes for each row, and two bytes after them. One block holds at most kLargestBlock.
constexpr std::size_t icon_block_size(int w, int h) {
  return 6 + 4 * ((static_cast<std::size_t>(w) + 7) / 8) * static_cast<std::size_t>(h);
}
inline constexpr std::size_t kLargestBlock = 0xFFFF;

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // colour indices 0-15, top row first
};

// The icon in `bytes`, or why they are not one: too short for the size words, or a length that
// is not the one that the size words call for (the block is 6 + 4 x B x H bytes, B the bytes
// of one plane row, and one block holds at most 65535).
std::variant<Icon, std::string> parse_icon(const std::string& bytes);

// The icon's pixels as RGB triples, in the colours of `palette` (16 palette register values).
std::vector<std::uint8_t> icon_rgb(const Icon& icon, const std::array<std::uint8_t, 16>& palette);

}  // namespace host
