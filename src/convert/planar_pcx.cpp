// Each scan line is four slices, plane 0 first: plane p holds bit p of each pixel's index,
// the leftmost pixel in the top bit. A slice is bytes_per_line bytes, padded with 0 bits,
// which the program shows: it never clips a row to the picture's width.
#include "convert/planar_pcx.h"

#include <algorithm>
#include <memory>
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
// Returns the end of what it wrote: at most two bytes for each byte of the slice.
char* encode_slice(const std::uint8_t* slice, std::size_t size, char* out) {
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t value = slice[i];
    std::size_t run = 1;
    while (i + run < size && run < kLongestRun && slice[i + run] == value) ++run;
    // The count byte is always written and kept only where needed: busy art makes that
    // choice too random to guess.
    *out = static_cast<char>(kRunCode | run);
    out += run > 1 || value >= kRunCode ? 1 : 0;
    *out++ = static_cast<char>(value);
    i += run;
  }
  return out;
}

// For each pixel value, its index's four bits spread one to a byte: bit p of the index in
// byte p. Eight pixels shifted in one after another leave the eight bits of plane p in byte p,
// the first pixel in the top bit.
using Spread = std::array<std::uint32_t, 256>;

Spread spread_of(const IndexOf& index_of) {
  Spread spread{};
  for (std::size_t v = 0; v < spread.size(); ++v) {
    const unsigned index = index_of[v];
    for (unsigned p = 0; p < kPlanes; ++p) spread[v] |= ((index >> p) & 1u) << (8 * p);
  }
  return spread;
}

}  // namespace

std::string write_planar_pcx(int width, int height, std::span<const std::uint8_t> pixels,
                             const IndexOf& index_of, const std::array<Rgb, 16>& palette) {
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Readers expect an even count of bytes in a slice.
  const std::size_t line_bytes = ((w + 7) / 8 + 1) & ~std::size_t{1};
  std::string out = header(width, height, line_bytes, palette);
  // Room for the worst case, two bytes for each: reserved, so only what is written is touched.
  // A row is coded into a buffer of its own and appended whole.
  out.reserve(kHeaderSize + 2 * h * kPlanes * line_bytes);
  const std::unique_ptr<char[]> codes(new char[2 * kPlanes * line_bytes]);

  std::vector<std::uint8_t> slices(kPlanes * line_bytes, 0);
  const Spread spread = spread_of(index_of);
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* row = pixels.data() + y * w;
    for (std::size_t byte = 0; byte * 8 < w; ++byte) {
      const std::size_t from = byte * 8;
      const std::size_t count = std::min<std::size_t>(8, w - from);
      std::uint32_t planes = 0;
      for (std::size_t j = 0; j < count; ++j) planes = planes << 1 | spread[row[from + j]];
      planes <<= 8 - count;  // a short last byte: its pixels at the top, 0 bits after them
      for (unsigned p = 0; p < kPlanes; ++p) {
        slices[p * line_bytes + byte] = static_cast<std::uint8_t>(planes >> (8 * p));
      }
    }
    char* at = codes.get();
    for (std::size_t p = 0; p < kPlanes; ++p) {
      at = encode_slice(slices.data() + p * line_bytes, line_bytes, at);
    }
    out.append(codes.get(), at);
  }
  return out;
}

}  // namespace convert
