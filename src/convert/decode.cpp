// convert::decode(): the file's kind by its first bytes, then that kind's reader.
//
// What reads what: PNG and BMP of 16, 24 or 32 bits go through stb_image (decode_stb.cpp),
// which serves the native programs and the page alike; the file's own indices and palette are
// read beside it. GIF, BMP of 8 bits or fewer (with RLE4 and RLE8, which stb_image lacks), LBM
// and PCX are read here, each in a file of its own: they are small, and reading the indices
// directly is simpler than mapping colours back to them.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "convert/decoders.h"
#include "convert/picture.h"

namespace convert {

namespace detail {

std::string ends_early(Format format) {
  return std::string("the ") + format_name(format) + " ends before its pixels do";
}

std::string damaged(Format format, std::string_view why) {
  return std::string("the ") + format_name(format) + " is damaged: " + std::string(why);
}

std::optional<std::string> size_refused(Format format, std::int64_t width, std::int64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width <= 0 || height <= 0) {
    return std::string("the ") + format_name(format) + " has no pixels (" + size + ")";
  }
  if (width > kMostSide || height > kMostSide || width * height > kMostPixels) {
    return std::string("the ") + format_name(format) + " has " + size +
           ", more than GLYPHCUT takes (at most " + std::to_string(kMostSide) + " on a side and " +
           std::to_string(kMostPixels) + " in all)";
  }
  return std::nullopt;
}

Decoded checked_indices(Picture picture) {
  const std::vector<std::uint8_t>& indices = picture.indices;
  const std::size_t entries = picture.palette.size();
  if (indices.empty() || *std::max_element(indices.begin(), indices.end()) < entries) {
    return picture;
  }
  const auto beyond = std::find_if(indices.begin(), indices.end(),
                                   [entries](std::uint8_t index) { return index >= entries; });
  const auto at = static_cast<std::size_t>(beyond - indices.begin());
  const auto w = static_cast<std::size_t>(picture.width);
  return std::string("the ") + format_name(picture.format) + " has a pixel of colour " +
         std::to_string(*beyond) + " at (" + std::to_string(at % w) + ", " +
         std::to_string(at / w) + "), beyond its palette of " + std::to_string(entries) +
         " colours";
}

namespace {

// Each pixel's RGBA from its palette entry, four bytes at a time.
void fill_colours(Picture& picture) {
  std::array<std::uint32_t, 256> word_of{};
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    std::memcpy(&word_of[i], picture.palette[i].data(), 4);
  }
  const std::size_t count = picture.indices.size();
  picture.rgba.resize(count * 4);
  std::uint8_t* out = picture.rgba.data();
  for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &word_of[picture.indices[i]], 4);
}

Decoded read(std::string_view bytes) {
  switch (const Format format = sniff(bytes)) {
    case Format::png:
      return decode_png(bytes);
    case Format::gif:
      return decode_gif(bytes);
    case Format::bmp:
      return decode_bmp(bytes);
    case Format::ilbm:
    case Format::pbm:
      return decode_lbm(bytes, format);
    case Format::pcx:
      return decode_pcx(bytes);
    case Format::unknown:
      break;
  }
  return std::string(bytes.empty() ? "the file is empty: " : "") +
         "not a picture of a kind that GLYPHCUT reads (PNG, GIF, BMP, LBM or PCX)";
}

}  // namespace

}  // namespace detail

std::variant<Picture, std::string> decode(std::string_view bytes, Pixels pixels) {
  detail::Decoded decoded = detail::read(bytes);
  if (auto* picture = std::get_if<Picture>(&decoded);
      picture && pixels == Pixels::with_colours && picture->indexed() && picture->rgba.empty()) {
    detail::fill_colours(*picture);
  }
  return decoded;
}

}  // namespace convert
