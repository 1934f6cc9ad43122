// Small PCX pictures made in memory for tests, and a folder to put them in.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

struct Header {
  std::uint8_t manufacturer = 10;
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;
  std::uint8_t bits_per_pixel = 1;
  std::uint16_t xmin = 0, ymin = 0, xmax = 639, ymax = 349;
  std::uint8_t planes = 4;
  std::uint16_t bytes_per_line = 80;
  std::array<std::uint8_t, 48> colormap = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
      0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA,
      0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
      0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

  [[nodiscard]] Bytes bytes() const {
    Bytes out(128, 0);
    out[0] = manufacturer;
    out[1] = version;
    out[2] = encoding;
    out[3] = bits_per_pixel;
    const auto word = [&out](std::size_t at, std::uint16_t v) {
      out[at] = static_cast<std::uint8_t>(v);
      out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    word(4, xmin);
    word(6, ymin);
    word(8, xmax);
    word(10, ymax);
    word(12, 72);
    word(14, 72);
    std::copy(colormap.begin(), colormap.end(), out.begin() + 16);
    out[65] = planes;
    word(66, bytes_per_line);
    word(68, 1);
    return out;
  }
};

// Run-length codes for one slice, never crossing its end: runs of up to 63, and single
// bytes below C0h as themselves.
inline Bytes encode(const Bytes& slice) {
  Bytes out;
  for (std::size_t i = 0; i < slice.size();) {
    std::size_t run = 1;
    while (i + run < slice.size() && run < 63 && slice[i + run] == slice[i]) ++run;
    if (run == 1 && slice[i] < 0xC0) {
      out.push_back(slice[i]);
    } else {
      out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(slice[i]);
    }
    i += run;
  }
  return out;
}

// A 16-colour picture: pixels[y][x] are colour indices; one slice per plane and row.
inline Bytes planar_picture(const std::vector<std::vector<int>>& pixels, Header header = {}) {
  const std::size_t height = pixels.size();
  const std::size_t width = height ? pixels[0].size() : 0;
  const std::size_t line = (width + 7) / 8;
  header.xmax = static_cast<std::uint16_t>(width - 1);
  header.ymax = static_cast<std::uint16_t>(height - 1);
  header.bytes_per_line = static_cast<std::uint16_t>(line);
  header.planes = 4;
  Bytes out = header.bytes();
  for (const auto& row : pixels) {
    for (int p = 0; p < 4; ++p) {
      Bytes slice(line, 0);
      for (std::size_t x = 0; x < width; ++x) {
        if ((row[x] >> p) & 1)
          slice[x / 8] = static_cast<std::uint8_t>(slice[x / 8] | (0x80 >> (x % 8)));
      }
      const Bytes codes = encode(slice);
      out.insert(out.end(), codes.begin(), codes.end());
    }
  }
  return out;
}

// The header followed by the codes of each slice in file order; the header's sizes are the
// caller's, so they may disagree with the slices on purpose.
inline Bytes encoded_picture(const Header& header, const std::vector<Bytes>& slices) {
  Bytes out = header.bytes();
  for (const Bytes& slice : slices) {
    const Bytes codes = encode(slice);
    out.insert(out.end(), codes.begin(), codes.end());
  }
  return out;
}

// A monochrome picture: one slice per line, all lines as long as the first.
inline Bytes mono_picture(const std::vector<Bytes>& lines, Header header = {}) {
  const std::size_t line = lines.empty() ? 0 : lines[0].size();
  header.planes = 1;
  header.bits_per_pixel = 1;
  header.xmax = static_cast<std::uint16_t>(line * 8 - 1);
  header.ymax = static_cast<std::uint16_t>(lines.size() - 1);
  header.bytes_per_line = static_cast<std::uint16_t>(line);
  return encoded_picture(header, lines);
}

// A picture of one colour everywhere.
inline Bytes solid_picture(int width, int height, int colour) {
  return planar_picture(std::vector<std::vector<int>>(
      static_cast<std::size_t>(height), std::vector<int>(static_cast<std::size_t>(width), colour)));
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("glyphcut-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    std::ofstream(path_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file(name);
  }
  [[nodiscard]] Bytes read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fixture
