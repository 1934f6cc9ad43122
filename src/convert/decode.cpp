// convert::decode(): the file's kind by its first bytes, then that kind's reader.
//
// What reads what: PNG and BMP of 16, 24 or 32 bits go through stb_image (decode_stb.cpp),
// which serves the native programs and the page alike; the file's own indices and palette are
// read beside it. GIF, BMP of 8 bits or fewer (with RLE4 and RLE8, which stb_image lacks), LBM
// and PCX are read here, each in a file of its own: they are small, and reading the indices
// directly is simpler than mapping colours back to them.
#include <algorithm>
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

Decoded with_colours(Picture picture) {
  const std::size_t count = picture.indices.size();
  picture.rgba.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t index = picture.indices[i];
    if (index >= picture.palette.size()) {
      const auto x = static_cast<int>(i % static_cast<std::size_t>(picture.width));
      const auto y = static_cast<int>(i / static_cast<std::size_t>(picture.width));
      return std::string("the ") + format_name(picture.format) + " has a pixel of colour " +
             std::to_string(index) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
             "), beyond its palette of " + std::to_string(picture.palette.size()) + " colours";
    }
    const Rgba& colour = picture.palette[index];
    std::copy(colour.begin(), colour.end(), picture.rgba.begin() + static_cast<long>(i * 4));
  }
  return picture;
}

}  // namespace detail

std::variant<Picture, std::string> decode(std::string_view bytes) {
  switch (const Format format = sniff(bytes)) {
    case Format::png:
      return detail::decode_png(bytes);
    case Format::gif:
      return detail::decode_gif(bytes);
    case Format::bmp:
      return detail::decode_bmp(bytes);
    case Format::ilbm:
    case Format::pbm:
      return detail::decode_lbm(bytes, format);
    case Format::pcx:
      return detail::decode_pcx(bytes);
    case Format::unknown:
      break;
  }
  return std::string(bytes.empty() ? "the file is empty: " : "") +
         "not a picture of a kind that GLYPHCUT reads (PNG, GIF, BMP, LBM or PCX)";
}

}  // namespace convert
