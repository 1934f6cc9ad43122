// PNG: the chunks are walked here for the size, the palette and whether the file is whole;
// stb_image unpacks the pixels. A file cut short is told here, since stb_image would read the
// missing bytes as zeros and fail with a puzzling reason.
//
// For a palette PNG, stb_image gives colours only, so each pixel's colour is looked up in the
// palette (PLTE with tRNS's alpha) to give its index back. Where two entries hold the same
// colour the pixel gets the lower index: the pixels cannot tell them apart, and either shows
// the same.
#include <algorithm>

#include "convert/colour_table.h"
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
  std::string_view plte, trns;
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
    if (type == "IDAT") chunks.packed += length;
    after_idat = seen_idat && type != "IDAT";
    seen_idat = seen_idat || type == "IDAT";
    at += 12 + length;
  }
}

// Each pixel's index in the palette, from its colour.
Decoded indices_back(Picture picture, const Chunks& chunks) {
  const std::size_t entries = std::min<std::size_t>(chunks.plte.size() / 3, 256);
  picture.palette.resize(entries);
  ColourTable index_of;
  for (std::size_t i = 0; i < entries; ++i) {
    Rgba& colour = picture.palette[i];
    for (std::size_t c = 0; c < 3; ++c) {
      colour[c] = static_cast<std::uint8_t>(chunks.plte[i * 3 + c]);
    }
    colour[3] = i < chunks.trns.size() ? static_cast<std::uint8_t>(chunks.trns[i]) : 0xFF;
    const std::uint32_t key =
        static_cast<std::uint32_t>(colour[0] << 24 | colour[1] << 16 | colour[2] << 8 | colour[3]);
    index_of.insert(key, static_cast<std::uint8_t>(i));  // the first, the lowest, stays
  }
  const std::size_t count = picture.rgba.size() / 4;
  picture.indices.resize(count);
  // Art comes in runs of one colour: the last pixel's index is looked up once for its run.
  std::uint32_t last_key = 0;
  std::uint8_t last_index = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &picture.rgba[i * 4];
    const auto key = static_cast<std::uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]);
    if (have_last && key == last_key) {
      picture.indices[i] = last_index;
      continue;
    }
    const std::optional<std::uint8_t> found = index_of.find(key);
    if (!found) {
      const auto w = static_cast<std::size_t>(picture.width);
      return damaged(Format::png, "the pixel at (" + std::to_string(i % w) + ", " +
                                      std::to_string(i / w) + ") has a colour index beyond its " +
                                      std::to_string(entries) + "-colour palette");
    }
    picture.indices[i] = *found;
    last_key = key;
    last_index = *found;
    have_last = true;
  }
  return picture;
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
  auto rgba = stb_rgba(bytes, width, height);
  if (const auto* why = std::get_if<std::string>(&rgba)) return damaged(Format::png, *why);
  Picture picture{.format = Format::png,
                  .width = width,
                  .height = height,
                  .bits_per_pixel = bits,
                  .rgba = std::move(std::get<std::vector<std::uint8_t>>(rgba))};
  if (chunks.colour_type != 3) return picture;
  return indices_back(std::move(picture), chunks);
}

}  // namespace convert::detail
