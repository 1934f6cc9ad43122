// BMP: a palette BMP (1, 4 or 8 bits, plain or RLE4/RLE8) is read here with its own indices
// and colour table, since stb_image has no RLE and gives colours only; one of 16, 24 or 32 bits
// goes to stb_image, which knows the bit fields and the ways of storing alpha. The header is
// read here for both, so that a size too large is refused and a file cut short is told before
// anything is allocated (stb_image would read the missing rows as black).
//
// Rows are stored bottom-up unless the height is negative. RLE pixels that the codes skip (by
// a delta, or an early end of a line or of the picture) get index 0.
#include <algorithm>
#include <cstdlib>

#include "convert/decoders.h"

namespace convert::detail {

namespace {

constexpr std::size_t kFileHeader = 14;

enum Compression : std::uint32_t { kPlain = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

struct Header {
  std::int64_t width = 0, height = 0;  // height as stored: negative for top-down rows
  std::uint32_t bits = 0, compression = kPlain;
  std::size_t pixels = 0;  // where they start
  std::size_t table = 0, table_entries = 0, entry_size = 4;
};

std::variant<Header, std::string> read_header(const Bytes& file) {
  Header h;
  const std::uint32_t size = file.le32(kFileHeader);
  h.pixels = file.le32(10);
  if (size == 12) {  // OS/2's BITMAPCOREHEADER: 16-bit sizes, three bytes a colour
    h.width = file.le16(18);
    h.height = file.le16(20);
    h.bits = file.le16(24);
    h.entry_size = 3;
  } else if (size >= 40 && size <= 124) {
    h.width = static_cast<std::int32_t>(file.le32(18));
    h.height = static_cast<std::int32_t>(file.le32(22));
    h.bits = file.le16(28);
    h.compression = file.le32(30);
    h.table_entries = file.le32(46);
  } else {
    return damaged(Format::bmp, "its header of " + std::to_string(size) + " bytes is unknown");
  }
  if (!file.has(0, kFileHeader + size)) return ends_early(Format::bmp);
  if (const auto refused = size_refused(Format::bmp, h.width, std::abs(h.height))) return *refused;
  h.table = kFileHeader + size;
  // A BITMAPINFOHEADER with bit fields has their three masks after it.
  if (size == 40 && h.compression == kBitFields) h.table += 12;
  return h;
}

// The palette: as many entries as the header says, or the most the bits can use, and no more
// than lie between the header and the pixels.
std::vector<Rgba> read_palette(const Bytes& file, const Header& h) {
  const std::size_t most = std::size_t{1} << h.bits;
  std::size_t count = h.table_entries == 0 ? most : std::min(h.table_entries, most);
  const std::size_t end = h.pixels > h.table ? std::min(h.pixels, file.size()) : file.size();
  count = std::min(count, end > h.table ? (end - h.table) / h.entry_size : 0);
  std::vector<Rgba> palette(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = h.table + i * h.entry_size;
    palette[i] = {static_cast<std::uint8_t>(file.u8(at + 2)),
                  static_cast<std::uint8_t>(file.u8(at + 1)),
                  static_cast<std::uint8_t>(file.u8(at)), 0xFF};
  }
  return palette;
}

// The index of each pixel, in file order (bottom-up unless the file says otherwise).
std::variant<std::vector<std::uint8_t>, std::string> plain_indices(const Bytes& file,
                                                                   const Header& h) {
  const auto width = static_cast<std::size_t>(h.width);
  const auto height = static_cast<std::size_t>(std::abs(h.height));
  const std::size_t stride = (width * h.bits + 31) / 32 * 4;
  if (!file.has(h.pixels, stride * height)) return ends_early(Format::bmp);
  std::vector<std::uint8_t> indices(width * height);
  const std::uint32_t mask = (1U << h.bits) - 1;
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t row = h.pixels + y * stride;
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t bit = x * h.bits;
      const auto shift = static_cast<std::uint32_t>(8 - h.bits - bit % 8);
      indices[y * width + x] = static_cast<std::uint8_t>(file.u8(row + bit / 8) >> shift & mask);
    }
  }
  return indices;
}

// RLE8 and RLE4: pairs of a count and an index (in RLE4, two indices taking turns), or a zero
// and an escape: 0 ends the line, 1 the picture, 2 moves right and up, and more is that many
// indices as they are, padded to a 16-bit word.
std::variant<std::vector<std::uint8_t>, std::string> rle_indices(const Bytes& file,
                                                                 const Header& h) {
  const auto width = static_cast<std::size_t>(h.width);
  const auto height = static_cast<std::size_t>(std::abs(h.height));
  const bool four = h.compression == kRle4;
  std::vector<std::uint8_t> indices(width * height);
  const auto put = [&](std::size_t x, std::size_t y, std::uint32_t index) {
    if (x < width && y < height) indices[y * width + x] = static_cast<std::uint8_t>(index);
  };
  std::size_t x = 0;
  std::size_t y = 0;
  for (std::size_t at = h.pixels;; at += 2) {
    if (y >= height) return indices;  // every line is done, whether or not the end code follows
    if (!file.has(at, 2)) return ends_early(Format::bmp);
    const std::uint32_t count = file.u8(at);
    const std::uint32_t value = file.u8(at + 1);
    if (count > 0) {
      for (std::uint32_t i = 0; i < count; ++i, ++x) {
        put(x, y, four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      }
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return indices;
    } else if (value == 2) {
      if (!file.has(at + 2, 2)) return ends_early(Format::bmp);
      x += file.u8(at + 2);
      y += file.u8(at + 3);
      at += 2;
    } else {
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      if (!file.has(at + 2, bytes)) return ends_early(Format::bmp);
      for (std::uint32_t i = 0; i < value; ++i, ++x) {
        const std::uint32_t byte = file.u8(at + 2 + (four ? i / 2 : i));
        put(x, y, four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
      }
      at += (bytes + 1) / 2 * 2;
    }
  }
}

}  // namespace

Decoded decode_bmp(std::string_view bytes) {
  const Bytes file{bytes};
  const auto header = read_header(file);
  if (const auto* why = std::get_if<std::string>(&header)) return *why;
  const Header& h = std::get<Header>(header);
  const auto width = static_cast<int>(h.width);
  const auto height = static_cast<int>(std::abs(h.height));
  Picture picture{.format = Format::bmp,
                  .width = width,
                  .height = height,
                  .bits_per_pixel = static_cast<int>(h.bits)};

  if (h.bits == 16 || h.bits == 24 || h.bits == 32) {
    if (h.compression != kPlain && h.compression != kBitFields) {
      return damaged(Format::bmp, "its compression " + std::to_string(h.compression) +
                                      " is not one that GLYPHCUT reads");
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * h.bits + 31) / 32 * 4;
    if (!file.has(h.pixels, stride * static_cast<std::size_t>(height))) {
      return ends_early(Format::bmp);
    }
    auto rgba = stb_rgba(bytes, width, height);
    if (const auto* why = std::get_if<std::string>(&rgba)) return damaged(Format::bmp, *why);
    picture.rgba = std::move(std::get<std::vector<std::uint8_t>>(rgba));
    return picture;
  }

  const bool rle =
      (h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4);
  if (h.bits != 1 && h.bits != 4 && h.bits != 8) {
    return damaged(Format::bmp, "its " + std::to_string(h.bits) + " bits a pixel are unknown");
  }
  if (h.compression != kPlain && !rle) {
    return damaged(Format::bmp, "its compression " + std::to_string(h.compression) +
                                    " does not go with " + std::to_string(h.bits) +
                                    " bits a pixel");
  }
  picture.palette = read_palette(file, h);
  auto read = rle ? rle_indices(file, h) : plain_indices(file, h);
  if (const auto* why = std::get_if<std::string>(&read)) return *why;
  const auto& stored = std::get<std::vector<std::uint8_t>>(read);
  const auto row = static_cast<std::size_t>(width);
  picture.indices.resize(stored.size());
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::size_t from = h.height < 0 ? y : static_cast<std::size_t>(height) - 1 - y;
    std::copy_n(stored.begin() + static_cast<long>(from * row), row,
                picture.indices.begin() + static_cast<long>(y * row));
  }
  return checked_indices(std::move(picture));
}

}  // namespace convert::detail
