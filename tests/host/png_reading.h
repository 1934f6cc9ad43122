// A PNG that a command wrote, read back as RGB triples, top row first, for the tests to compare
// pixel for pixel.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;  // width x height x 3
};

// The picture, or one of no pixels if the file is no PNG that libpng reads.
inline RgbPicture read_png_rgb(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  RgbPicture out;
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

}  // namespace testing
