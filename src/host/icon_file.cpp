/*
 * Turns an image block into one colour index per pixel, and those indices into RGB triples.
 * Parsing checks the length first, so the plane loop can read without a bounds check of its own.
 */
#include "host/icon_file.h"

#include "pc/ega.h"

namespace host {

std::variant<Icon, std::string> parse_icon(const std::string& bytes) {
  if (bytes.size() < 4) {
    return "it has " + std::to_string(bytes.size()) + " bytes, too few for its two size words";
  }
  const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  Icon icon;
  // Each size word, low byte first, holds the size less one: bytes 1F 00 give a width of 32.
  icon.width = (byte(0) | byte(1) << 8) + 1;
  icon.height = (byte(2) | byte(3) << 8) + 1;
  const std::size_t row_bytes = (static_cast<std::size_t>(icon.width) + 7) / 8;
  const std::size_t size = icon_block_size(icon.width, icon.height);
  const std::string sizes = std::to_string(icon.width) + " x " + std::to_string(icon.height);
  if (size > kLargestBlock) {
    return "its size words say " + sizes + " pixels, which no image block holds";
  }
  // Only the exact length passes, which keeps each read below inside `bytes`; the two bytes at the
  // end are counted but not read.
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
        // The leftmost pixel is the top bit: x = 10 reads bit 5 of the row's second byte, and in
        // plane 3 a set bit adds 8.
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

std::vector<std::uint8_t> icon_rgb(const Icon& icon, const std::array<std::uint8_t, 16>& palette) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(icon.pixels.size() * 3);
  for (const std::uint8_t index : icon.pixels) {
    const pc::Rgb c = pc::palette_rgb(palette[index & 15]);
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  return rgb;
}

}  // namespace host
