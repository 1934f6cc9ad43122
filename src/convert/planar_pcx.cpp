// Each scan line is four slices, plane 0 first: plane p holds bit p of each pixel's index,
// the leftmost pixel in the top bit. A slice is bytes_per_line bytes, padded with 0 bits,
// which the program shows: it never clips a row to the picture's width.
#include "convert/planar_pcx.h"

#include <algorithm>
#include <vector>

namespace convert {
namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr int kPlanes = 4;
constexpr std::uint8_t kRunCode = 0xC0;
constexpr std::size_t kLongestRun = 63;

void put_word(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>(value >> 8);
}

std::string header(int width, int height, std::size_t line_bytes,
                   const std::array<Rgb, 16>& palette) {
  std::string out(kHeaderSize, '\0');
  out[0] = 10;  // ZSoft
  out[1] = 5;   // version 5: the palette is in the header
  out[2] = 1;   // run-length coded
  out[3] = 1;   // bits a pixel in each plane
  put_word(out, 8, static_cast<unsigned>(width - 1));
  put_word(out, 10, static_cast<unsigned>(height - 1));
  put_word(out, 12, 72);
  put_word(out, 14, 72);
  for (std::size_t i = 0; i < 16; ++i) {
    for (std::size_t c = 0; c < 3; ++c) out[16 + 3 * i + c] = static_cast<char>(palette[i][c]);
  }
  out[65] = kPlanes;
  put_word(out, 66, static_cast<unsigned>(line_bytes));
  put_word(out, 68, 1);  // a colour palette
  return out;
}

// Runs are cut at the slice's end: the program's decoder drops whatever a run produces past it.
void encode_slice(const std::uint8_t* slice, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t value = slice[i];
    std::size_t run = 1;
    while (i + run < size && run < kLongestRun && slice[i + run] == value) ++run;
    if (run == 1 && value < kRunCode) {
      out.push_back(static_cast<char>(value));
    } else {
      out.push_back(static_cast<char>(kRunCode | run));
      out.push_back(static_cast<char>(value));
    }
    i += run;
  }
}

}  // namespace

std::string write_planar_pcx(int width, int height, std::span<const std::uint8_t> indices,
                             const std::array<Rgb, 16>& palette) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Readers expect an even count of bytes in a slice.
  const std::size_t line_bytes = ((w + 7) / 8 + 1) & ~std::size_t{1};
  std::string out = header(width, height, line_bytes, palette);
  out.reserve(kHeaderSize + h * kPlanes * line_bytes / 2);

  std::vector<std::uint8_t> slices(kPlanes * line_bytes);
  for (std::size_t y = 0; y < h; ++y) {
    std::fill(slices.begin(), slices.end(), std::uint8_t{0});
    const std::uint8_t* row = indices.data() + y * w;
    for (std::size_t byte = 0; byte * 8 < w; ++byte) {
      unsigned bits[kPlanes] = {};
      const std::size_t end = std::min(w, byte * 8 + 8);
      for (std::size_t x = byte * 8; x < end; ++x) {
        const unsigned index = row[x];
        const auto shift = static_cast<unsigned>(7 - (x & 7));
        for (unsigned p = 0; p < kPlanes; ++p) bits[p] |= ((index >> p) & 1u) << shift;
      }
      for (std::size_t p = 0; p < kPlanes; ++p) {
        slices[p * line_bytes + byte] = static_cast<std::uint8_t>(bits[p]);
      }
    }
    for (std::size_t p = 0; p < kPlanes; ++p) {
      encode_slice(slices.data() + p * line_bytes, line_bytes, out);
    }
  }
  return out;
}

}  // namespace convert
