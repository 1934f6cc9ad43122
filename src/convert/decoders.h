// The readers behind convert::decode(), one for each kind of file, and what they share: bounded
// reads of the file's bytes, the size check made from a header before anything is allocated,
// and the words of their refusals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "convert/picture.h"

namespace convert::detail {

using Decoded = std::variant<Picture, std::string>;

Decoded decode_png(std::string_view bytes);
Decoded decode_gif(std::string_view bytes);
Decoded decode_bmp(std::string_view bytes);
Decoded decode_lbm(std::string_view bytes, Format format);  // ILBM or PBM
Decoded decode_pcx(std::string_view bytes);

// stb_image's RGBA for a PNG or a BMP whose header said width x height, or stb_image's reason.
std::variant<std::vector<std::uint8_t>, std::string> stb_rgba(std::string_view bytes, int width,
                                                              int height);

// The bytes that a zlib stream inflates to, for rows of `expected` bytes in all (a few more are
// tolerated), or stb_image's reason.
struct Inflated {
  std::unique_ptr<std::uint8_t, void (*)(void*)> bytes{nullptr, &std::free};
  std::size_t size = 0;
};
std::variant<Inflated, std::string> stb_inflate(std::string_view zlib, std::size_t expected);

// Bytes of the file by offset. A read past the end gives zeros; the readers check the length
// first wherever the bytes matter.
struct Bytes {
  std::string_view data;

  [[nodiscard]] std::size_t size() const { return data.size(); }
  [[nodiscard]] bool has(std::size_t at, std::size_t count) const {
    return at <= data.size() && count <= data.size() - at;
  }
  [[nodiscard]] std::uint32_t u8(std::size_t at) const {
    return at < data.size() ? static_cast<std::uint8_t>(data[at]) : 0U;
  }
  [[nodiscard]] std::uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  [[nodiscard]] std::uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
  [[nodiscard]] std::uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
  [[nodiscard]] std::uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
  [[nodiscard]] std::string_view view(std::size_t at, std::size_t count) const {
    return has(at, count) ? data.substr(at, count) : std::string_view();
  }
};

// "the PNG ends before its pixels do"
std::string ends_early(Format format);
// "the PNG is damaged: WHY"
std::string damaged(Format format, std::string_view why);
// Why a picture of this size is not taken (none, or more than kMostSide or kMostPixels), from
// the sizes its header claims.
std::optional<std::string> size_refused(Format format, std::int64_t width, std::int64_t height);
// A picture with a palette as its reader made it, indices and palette only, or why not: an
// index beyond the palette. decode() fills in its RGBA where asked.
Decoded checked_indices(Picture picture);

}  // namespace convert::detail
