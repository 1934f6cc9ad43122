/*
 * Moves small 16-colour pictures between three forms: the adapter's words with four planes in
 * each, the byte block that getimage makes, and an Icon with one colour index per pixel. A block
 * comes from the screen through image_block or from an Icon through icon_block, and parse_icon
 * checks a block and unpacks it. The mask, the sprite and the RGB triples are made from an
 * unpacked Icon. Nothing is kept between calls.
 */
#include "core/icon.h"

#include <algorithm>
#include <cstdlib>

#include "pc/ega.h"
#include "pc/hardware.h"

namespace core {

std::string image_block(std::span<const std::uint32_t> rows, int first_row, int x1, int y1, int x2,
                        int y2) {
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  const int width = std::abs(x2 - x1) + 1;
  const int height = std::abs(y2 - y1) + 1;
  const int bytes = (width + 7) / 8;
  std::string block;
  block.reserve(icon_block_size(width, height));
  for (const int word : {width - 1, height - 1}) {
    block.push_back(static_cast<char>(word & 0xFF));
    block.push_back(static_cast<char>(word >> 8));
  }
  // Byte k of a plane row holds pixels left + 8k to left + 8k + 7, the first in bit 7: the
  // screen's bytes that hold them, as one 16-bit window shifted into place. Bits past the
  // box's right edge are 0.
  const int shift = left % 8;
  // 0xFF00 slides right by the number of pixels in the last byte, and the cast keeps the low eight
  // bits. Width 10 leaves 2 pixels and gives 0xC0; width 8 gives 0xFF, so a full byte stays whole.
  const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> ((width - 1) % 8 + 1));
  for (int y = top; y < top + height; ++y) {
    const std::size_t row = static_cast<std::size_t>((y - first_row) * pc::kBytesPerRow + left / 8);
    for (int plane = pc::kPlanes - 1; plane >= 0; --plane) {
      const int down = 8 * plane;
      for (int k = 0; k < bytes; ++k) {
        const std::size_t cell = row + static_cast<std::size_t>(k);
        const unsigned high = rows[cell] >> down & 0xFF;
        // The last word of `rows` has no neighbour, so 0 takes its place. Where the neighbour
        // belongs to the next screen row, its bits lie past the box's right edge and last_mask
        // clears them.
        const unsigned low = cell + 1 < rows.size() ? rows[cell + 1] >> down & 0xFF : 0;
        auto byte = static_cast<std::uint8_t>((high << 8 | low) << shift >> 8);
        if (k == bytes - 1) byte &= last_mask;
        block.push_back(static_cast<char>(byte));
      }
    }
  }
  block.append(2, '\0');
  return block;
}

// The checks build on each other: four bytes before the size words are read, the upper limit
// before the pixels are allocated, the exact length before the loops index the bytes unchecked.
std::variant<Icon, std::string> parse_icon(const std::string& bytes) {
  if (bytes.size() < 4) {
    return "it has " + std::to_string(bytes.size()) + " bytes, too few for its two size words";
  }
  const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  Icon icon;
  // The words hold the size less one, so a width or height of 0 cannot occur: bytes 1F 00 mean 32.
  icon.width = (byte(0) | byte(1) << 8) + 1;
  icon.height = (byte(2) | byte(3) << 8) + 1;
  const std::size_t row_bytes = (static_cast<std::size_t>(icon.width) + 7) / 8;
  const std::size_t size = icon_block_size(icon.width, icon.height);
  const std::string sizes = std::to_string(icon.width) + " x " + std::to_string(icon.height);
  if (size > kLargestBlock) {
    return "its size words say " + sizes + " pixels, which no image block holds";
  }
  if (bytes.size() != size) {
    return "its size words say " + sizes + " pixels, which take " + std::to_string(size) +
           " bytes, but it has " + std::to_string(bytes.size());
  }
  icon.pixels.assign(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height),
                     0);
  std::size_t next = 4;
  for (std::size_t y = 0; y < static_cast<std::size_t>(icon.height); ++y) {
    for (int plane = 3; plane >= 0; --plane) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(icon.width); ++x) {
        if ((byte(next + x / 8) >> (7 - x % 8) & 1) != 0) {
          icon.pixels[y * static_cast<std::size_t>(icon.width) + x] |=
              static_cast<std::uint8_t>(1u << plane);
        }
      }
      next += row_bytes;
    }
  }
  return icon;
}

// Undoes parse_icon, except that padding bits and the last two bytes, which parse_icon does not
// look at, come out as 0.
std::string icon_block(const Icon& icon) {
  const auto width = static_cast<std::size_t>(icon.width);
  const std::size_t bytes = (width + 7) / 8;
  std::string block;
  block.reserve(icon_block_size(icon.width, icon.height));
  for (const int word : {icon.width - 1, icon.height - 1}) {
    block.push_back(static_cast<char>(word & 0xFF));
    block.push_back(static_cast<char>(word >> 8));
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(icon.height); ++y) {
    const std::uint8_t* row = icon.pixels.data() + y * width;
    for (int plane = 3; plane >= 0; --plane) {
      for (std::size_t k = 0; k < bytes; ++k) {
        unsigned byte = 0;
        for (std::size_t j = 0; j < 8 && 8 * k + j < width; ++j) {
          byte |= (row[8 * k + j] >> plane & 1u) << (7 - j);
        }
        block.push_back(static_cast<char>(byte));
      }
    }
  }
  block.append(2, '\0');
  return block;
}

MaskedIcon masked_icon(const Icon& icon, int transparent) {
  Icon mask = icon;
  Icon sprite = icon;
  for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
    const bool clear = icon.pixels[i] == transparent;
    // 15 sets all four planes, so AND leaves the background as it is; 0 clears it for the OR that
    // follows.
    mask.pixels[i] = clear ? 15 : 0;
    if (clear) sprite.pixels[i] = 0;
  }
  return {icon_block(mask), icon_block(sprite)};
}

std::vector<std::uint8_t> icon_rgb(const Icon& icon, const std::array<std::uint8_t, 16>& palette) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(icon.pixels.size() * 3);
  for (const std::uint8_t index : icon.pixels) {
    const pc::Rgb c = pc::palette_rgb(palette[index & 15]);
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  return rgb;
}

}  // namespace core
