// PCX as paint programs write it today: 8 bits a pixel in one plane, with the 256-colour
// palette after a 0Ch byte at the end of the file, or in three planes (red, green, blue). Also
// 1 to 4 planes of 1 bit, the EGA's kinds, with the header's palette (one plane shows black
// and white unless the header names two colours), so that such a file can be converted again.
//
// Each scan line holds bytes_per_line bytes of each plane in turn. A byte C0h or more is a
// count (its low six bits) for the byte after it; any other byte stands for itself. Runs are
// read across the end of a plane or a line, since some writers let them go there.
#include <algorithm>

#include "convert/decoders.h"

namespace convert::detail {

namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPaletteAtEnd = 769;  // 0Ch and 256 RGB triples

class Unpacker {
 public:
  Unpacker(std::string_view in, bool packed) : in_(in), packed_(packed) {}

  // Fills `out` with the next bytes; false when the data ends first.
  bool fill(std::uint8_t* out, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
      if (repeat_ > 0) {
        const std::size_t run = std::min(repeat_, count - done);
        std::fill_n(out + done, run, value_);
        done += run;
        repeat_ -= run;
        continue;
      }
      if (at_ >= in_.size()) return false;
      const auto byte = static_cast<std::uint8_t>(in_[at_++]);
      if (!packed_ || byte < 0xC0) {
        out[done++] = byte;
        continue;
      }
      if (at_ >= in_.size()) return false;
      value_ = static_cast<std::uint8_t>(in_[at_++]);
      repeat_ = byte & 0x3FU;
    }
    return true;
  }

 private:
  std::string_view in_;
  bool packed_;
  std::size_t at_ = 0;
  std::size_t repeat_ = 0;
  std::uint8_t value_ = 0;
};

}  // namespace

Decoded decode_pcx(std::string_view bytes) {
  const Bytes file{bytes};
  const std::uint32_t bits = file.u8(3);
  const std::int64_t width = std::int64_t{file.le16(8)} - file.le16(4) + 1;
  const std::int64_t height = std::int64_t{file.le16(10)} - file.le16(6) + 1;
  const std::uint32_t planes = file.u8(65);
  const std::size_t line_bytes = file.le16(66);
  if (const auto refused = size_refused(Format::pcx, width, height)) return *refused;
  const bool rgb = bits == 8 && planes == 3;
  if (!(bits == 8 && planes == 1) && !rgb && !(bits == 1 && planes >= 1 && planes <= 4)) {
    return "the PCX stores " + std::to_string(bits) + " bits a pixel in " + std::to_string(planes) +
           (planes == 1 ? " plane" : " planes") +
           ", which GLYPHCUT does not read (it reads 1 to 4 planes of 1 bit, and 1 or 3 planes "
           "of 8 bits)";
  }
  if (line_bytes * 8 < static_cast<std::size_t>(width) * bits) {
    return damaged(Format::pcx, "its lines of " + std::to_string(line_bytes) +
                                    " bytes are too short for its width of " +
                                    std::to_string(width));
  }

  Picture picture{.format = Format::pcx,
                  .width = static_cast<int>(width),
                  .height = static_cast<int>(height),
                  .bits_per_pixel = static_cast<int>(bits * planes)};
  std::string_view data = bytes.substr(kHeader);
  if (bits == 8 && planes == 1) {
    if (bytes.size() < kHeader + kPaletteAtEnd || file.u8(bytes.size() - kPaletteAtEnd) != 0x0C) {
      return damaged(Format::pcx, "it has no 256-colour palette at its end (is it cut short?)");
    }
    data.remove_suffix(kPaletteAtEnd);
    picture.palette.resize(256);
    for (std::size_t i = 0; i < 256; ++i) {
      const std::size_t at = bytes.size() - kPaletteAtEnd + 1 + i * 3;
      picture.palette[i] = {static_cast<std::uint8_t>(file.u8(at)),
                            static_cast<std::uint8_t>(file.u8(at + 1)),
                            static_cast<std::uint8_t>(file.u8(at + 2)), 0xFF};
    }
  } else if (bits == 1) {
    picture.palette.resize(std::size_t{1} << planes);
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
      picture.palette[i] = {static_cast<std::uint8_t>(file.u8(16 + i * 3)),
                            static_cast<std::uint8_t>(file.u8(17 + i * 3)),
                            static_cast<std::uint8_t>(file.u8(18 + i * 3)), 0xFF};
    }
    if (planes == 1 && picture.palette[0] == picture.palette[1]) {
      picture.palette = {{0, 0, 0, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}};
    }
  }

  // A run makes at most 63 bytes of two, so less data than this cannot hold the picture.
  const std::size_t scan_line = line_bytes * planes;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const bool packed = file.u8(2) == 1;
  if (data.size() * (packed ? 32 : 1) < scan_line * h) return ends_early(Format::pcx);

  Unpacker unpacker(data, packed);
  std::vector<std::uint8_t> line(scan_line);
  if (rgb) {
    picture.rgba.resize(w * h * 4);
  } else {
    picture.indices.resize(w * h);
  }
  for (std::size_t y = 0; y < h; ++y) {
    if (!unpacker.fill(line.data(), scan_line)) return ends_early(Format::pcx);
    for (std::size_t x = 0; x < w; ++x) {
      if (rgb) {
        std::uint8_t* out = &picture.rgba[(y * w + x) * 4];
        for (std::size_t c = 0; c < 3; ++c) out[c] = line[c * line_bytes + x];
        out[3] = 0xFF;
      } else if (bits == 8) {
        picture.indices[y * w + x] = line[x];
      } else {
        std::uint32_t index = 0;
        for (std::uint32_t p = 0; p < planes; ++p) {
          index |= (line[p * line_bytes + x / 8] >> (7 - x % 8) & 1U) << p;
        }
        picture.indices[y * w + x] = static_cast<std::uint8_t>(index);
      }
    }
  }
  if (rgb) return picture;
  return checked_indices(std::move(picture));
}

}  // namespace convert::detail
