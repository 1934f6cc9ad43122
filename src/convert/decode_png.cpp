// PNG: the chunks are walked here for the size, the palette and whether the file is whole;
// a file cut short is told here, since stb_image would read the missing bytes as zeros and
// fail with a puzzling reason.
//
// A palette PNG's rows are unfiltered and unpacked here, after stb_image's inflate: stb_image
// gives colours only, and the indices are what the conversion keeps. Every other kind is
// stb_image's to unpack.
#include <algorithm>
#include <cstdlib>
#include <span>

#include "convert/decoders.h"

namespace convert::detail {

namespace {

constexpr std::size_t kSignature = 8;

// Samples a pixel, by colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
int channels(std::uint32_t colour_type) {
  constexpr int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  return colour_type < 7 ? kChannels[colour_type] : 0;
}

struct Chunks {
  std::uint32_t width = 0, height = 0;
  int depth = 0;
  std::uint32_t colour_type = 0;
  bool interlaced = false;
  std::string_view plte, trns;
  std::vector<std::string_view> idat;
  std::uint64_t packed = 0;  // the IDAT chunks' bytes
};

// The chunks up to IEND, or why the file cannot be read.
std::variant<Chunks, std::string> walk(const Bytes& file) {
  Chunks chunks;
  bool seen_idat = false;
  bool after_idat = false;
  for (std::size_t at = kSignature;;) {
    if (!file.has(at, 12) || file.be32(at) > file.size() - at - 12) {
      if (after_idat) return std::string("the PNG is cut short after its pixels (no IEND)");
      return ends_early(Format::png);
    }
    const std::uint32_t length = file.be32(at);
    const std::string_view type = file.view(at + 4, 4);
    const std::string_view body = file.view(at + 8, length);
    if (at == kSignature) {
      if (type != "IHDR" || length != 13) {
        return damaged(Format::png, "it does not begin with IHDR");
      }
      chunks.width = file.be32(at + 8);
      chunks.height = file.be32(at + 12);
      chunks.depth = static_cast<int>(file.u8(at + 16));
      chunks.colour_type = file.u8(at + 17);
      chunks.interlaced = file.u8(at + 20) != 0;
      if (const auto refused = size_refused(Format::png, chunks.width, chunks.height)) {
        return *refused;
      }
      if (channels(chunks.colour_type) == 0) {
        return damaged(Format::png,
                       "its colour type " + std::to_string(chunks.colour_type) + " is unknown");
      }
    } else if (type == "PLTE") {
      chunks.plte = body;
    } else if (type == "tRNS") {
      chunks.trns = body;
    } else if (type == "IEND") {
      if (!seen_idat) return damaged(Format::png, "it has no pixels (IDAT)");
      return chunks;
    }
    if (type == "IDAT") {
      chunks.packed += length;
      chunks.idat.push_back(body);
    }
    after_idat = seen_idat && type != "IDAT";
    seen_idat = seen_idat || type == "IDAT";
    at += 12 + length;
  }
}

// Where each pass of Adam7 begins and how far apart its pixels are; a picture that is not
// interlaced is one pass of every pixel.
struct Pass {
  std::size_t x, y, dx, dy;
};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};

std::size_t pass_size(std::size_t size, std::size_t first, std::size_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

int paeth(int left, int up, int up_left) {
  const int p = left + up - up_left;
  const int pa = std::abs(p - left);
  const int pb = std::abs(p - up);
  const int pc = std::abs(p - up_left);
  return pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
}

// Undoes a row's filter in place. A palette pixel is at most a byte, so "the byte to the left"
// is always the previous one. False for a filter that PNG does not have.
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t size) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = 1; i < size; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
      return true;
    case 2:
      for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < size; ++i) {
        const int left = i > 0 ? row[i - 1] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + (left + above[i]) / 2);
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < size; ++i) {
        const int left = i > 0 ? row[i - 1] : 0;
        const int up_left = i > 0 ? above[i - 1] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, above[i], up_left));
      }
      return true;
    default:
      return false;
  }
}

// The indices of a row of `columns` pixels of `Depth` bits, the first in the top bits.
template <std::size_t Depth>
void unpack_row(const std::uint8_t* row, std::uint8_t* out, std::size_t columns) {
  constexpr std::size_t kInByte = 8 / Depth;
  constexpr unsigned kMask = (1u << Depth) - 1;
  std::size_t c = 0;
  for (; c + kInByte <= columns; c += kInByte, ++row) {
    for (std::size_t k = 0; k < kInByte; ++k) {
      out[c + k] = static_cast<std::uint8_t>((*row >> (8 - Depth * (k + 1))) & kMask);
    }
  }
  for (std::size_t k = 0; c < columns; ++c, ++k) {
    out[c] = static_cast<std::uint8_t>((*row >> (8 - Depth * (k + 1))) & kMask);
  }
}

void unpack_row(std::size_t depth, const std::uint8_t* row, std::uint8_t* out,
                std::size_t columns) {
  switch (depth) {
    case 1:
      return unpack_row<1>(row, out, columns);
    case 2:
      return unpack_row<2>(row, out, columns);
    case 4:
      return unpack_row<4>(row, out, columns);
    default:
      std::copy(row, row + columns, out);
  }
}

// The IDAT chunks' data inflated: joined first where there are several, and the joined copy
// let go before the rows are unpacked, so that its memory serves what comes next.
std::variant<Inflated, std::string> inflate_idat(const Chunks& chunks, std::size_t expected) {
  if (chunks.idat.size() == 1) return stb_inflate(chunks.idat.front(), expected);
  std::string joined;
  joined.reserve(static_cast<std::size_t>(chunks.packed));  // at most the file's size
  for (const std::string_view part : chunks.idat) joined += part;
  return stb_inflate(joined, expected);
}

// A palette PNG: its indices and palette (PLTE, with tRNS's alpha), and the colours from them.
Decoded palette_png(Picture picture, const Chunks& chunks) {
  const auto w = static_cast<std::size_t>(picture.width);
  const auto h = static_cast<std::size_t>(picture.height);
  const auto depth = static_cast<std::size_t>(chunks.depth);
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) {
    return damaged(Format::png,
                   "a palette of " + std::to_string(depth) + " bits is not one PNG has");
  }
  const std::span<const Pass> passes =
      chunks.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole);
  std::size_t expected = 0;
  for (const Pass& pass : passes) {
    const std::size_t columns = pass_size(w, pass.x, pass.dx);
    if (columns > 0) expected += pass_size(h, pass.y, pass.dy) * (1 + (columns * depth + 7) / 8);
  }
  auto inflated = inflate_idat(chunks, expected);
  if (const auto* why = std::get_if<std::string>(&inflated)) return damaged(Format::png, *why);
  const Inflated& data = std::get<Inflated>(inflated);
  if (data.size < expected) {
    return damaged(Format::png, "its pixel data ends before its last row");
  }

  picture.indices.resize(w * h);
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << depth) - 1);
  std::vector<std::uint8_t> zeros((w * depth + 7) / 8);
  std::uint8_t* at = data.bytes.get();
  for (const Pass& pass : passes) {
    const std::size_t columns = pass_size(w, pass.x, pass.dx);
    const std::size_t rows = columns > 0 ? pass_size(h, pass.y, pass.dy) : 0;
    const std::size_t size = (columns * depth + 7) / 8;
    const std::uint8_t* above = zeros.data();
    for (std::size_t r = 0; r < rows; ++r, at += 1 + size) {
      std::uint8_t* row = at + 1;
      if (!unfilter(*at, row, above, size)) {
        return damaged(Format::png, "a row has the unknown filter " + std::to_string(*at));
      }
      above = row;
      std::uint8_t* out = picture.indices.data() + (pass.y + r * pass.dy) * w + pass.x;
      if (pass.dx == 1) {
        unpack_row(depth, row, out, columns);
        continue;
      }
      for (std::size_t c = 0; c < columns; ++c) {
        const std::size_t bit = c * depth;
        out[c * pass.dx] = static_cast<std::uint8_t>(row[bit / 8] >> (8 - depth - bit % 8)) & mask;
      }
    }
  }

  const std::size_t entries = std::min<std::size_t>(chunks.plte.size() / 3, 256);
  picture.palette.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    Rgba& colour = picture.palette[i];
    for (std::size_t c = 0; c < 3; ++c) {
      colour[c] = static_cast<std::uint8_t>(chunks.plte[i * 3 + c]);
    }
    colour[3] = i < chunks.trns.size() ? static_cast<std::uint8_t>(chunks.trns[i]) : 0xFF;
  }
  return checked_indices(std::move(picture));
}

}  // namespace

Decoded decode_png(std::string_view bytes) {
  const auto walked = walk(Bytes{bytes});
  if (const auto* why = std::get_if<std::string>(&walked)) return *why;
  const Chunks& chunks = std::get<Chunks>(walked);
  const auto width = static_cast<int>(chunks.width);
  const auto height = static_cast<int>(chunks.height);
  const int bits = chunks.depth * channels(chunks.colour_type);
  // Deflate makes at most 258 bytes of two bits, so less data than this cannot hold the
  // pixels: refused before stb_image allocates for them.
  if (chunks.packed * 1032 <
      std::uint64_t{chunks.width} * chunks.height * static_cast<std::uint64_t>(bits) / 8) {
    return damaged(Format::png, "its " + std::to_string(chunks.packed) +
                                    " bytes of pixel data cannot hold " + std::to_string(width) +
                                    " x " + std::to_string(height) + " pixels");
  }
  Picture picture{.format = Format::png, .width = width, .height = height, .bits_per_pixel = bits};
  if (chunks.colour_type == 3) return palette_png(std::move(picture), chunks);
  auto rgba = stb_rgba(bytes, width, height);
  if (const auto* why = std::get_if<std::string>(&rgba)) return damaged(Format::png, *why);
  picture.rgba = std::move(std::get<std::vector<std::uint8_t>>(rgba));
  return picture;
}

}  // namespace convert::detail
