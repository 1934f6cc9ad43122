// Image blocks (the .ICN layout) made from colour indices and read back into them, and the
// pair that draws an icon with one colour transparent: the mask to AND, the sprite to OR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tool/pcx_fixture.h"

namespace fixture {

using Pixels = std::vector<std::vector<int>>;  // colour indices, top row first

// Size words, then for each row the plane rows of planes 3 to 0, bit 7 the leftmost pixel,
// then two zero bytes.
inline Bytes image_block(const Pixels& rows) {
  const int width = static_cast<int>(rows.front().size());
  const int height = static_cast<int>(rows.size());
  const int bytes = (width + 7) / 8;
  Bytes out = {static_cast<std::uint8_t>(width - 1), static_cast<std::uint8_t>((width - 1) >> 8),
               static_cast<std::uint8_t>(height - 1), static_cast<std::uint8_t>((height - 1) >> 8)};
  for (const std::vector<int>& row : rows) {
    for (int plane = 3; plane >= 0; --plane) {
      for (int k = 0; k < bytes; ++k) {
        unsigned byte = 0;
        for (int j = 0; j < 8 && 8 * k + j < width; ++j) {
          byte |= static_cast<unsigned>((row[static_cast<std::size_t>(8 * k + j)] >> plane) & 1)
                  << (7 - j);
        }
        out.push_back(static_cast<std::uint8_t>(byte));
      }
    }
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The pixels of a block; whatever lies in the unused bits of a row's last byte is not a pixel.
inline Pixels block_pixels(const Bytes& block) {
  const int width = (block[0] | block[1] << 8) + 1;
  const int height = (block[2] | block[3] << 8) + 1;
  const int bytes = (width + 7) / 8;
  Pixels rows(static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int colour = 0;
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t byte = block[static_cast<std::size_t>(4 + (4 * y + i) * bytes + x / 8)];
        colour |= ((byte >> (7 - x % 8)) & 1) << (3 - i);
      }
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
    }
  }
  return rows;
}

// NAME.MSK: colour 15 where the icon has colour k, 0 elsewhere.
inline Pixels mask_pixels(Pixels icon, int k) {
  for (auto& row : icon) {
    for (int& c : row) c = c == k ? 15 : 0;
  }
  return icon;
}

// NAME.SPR: the icon with colour k turned to 0.
inline Pixels sprite_pixels(Pixels icon, int k) {
  for (auto& row : icon) {
    for (int& c : row) c = c == k ? 0 : c;
  }
  return icon;
}

}  // namespace fixture
