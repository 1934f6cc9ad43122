// Two readers of a 4-plane PCX, neither of them ours: a walk over its bytes as the program's
// decoder takes them, which also notes what that decoder would get wrong, and netpbm's
// pcxtoppm.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tool/pcx_fixture.h"

namespace planar_reading {

using Rgb = std::array<std::uint8_t, 3>;

// The colour a 6-bit EGA value shows: for each component a primary bit worth AA and a
// secondary worth 55.
inline Rgb ega_rgb(std::uint8_t ega) {
  // Each component sums to 00, 55, AA or FF. 14h has bits 4 and 2 set: red AA from bit 2, green 55
  // from bit 4, blue 00, which is AA5500.
  const auto value = [ega](int primary, int secondary) {
    return static_cast<std::uint8_t>(((ega >> primary) & 1) * 0xAA +
                                     ((ega >> secondary) & 1) * 0x55);
  };
  return {value(2, 5), value(1, 4), value(0, 3)};
}

struct Planar {
  int width = 0;
  int height = 0;
  std::array<Rgb, 16> palette{};
  std::vector<std::uint8_t> indices;  // top row first
  std::vector<std::string> faults;    // what a reader, or the program, would get wrong
};

// Low byte first. The cast to 8 unsigned bits comes before the widening, or a byte of 80h and
// above would spread its sign where char is signed. The caller makes sure that at + 1 is inside
// the string.
inline unsigned word_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) |
         static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

inline Planar read_planar(const std::string& pcx) {
  Planar out;
  // The header reads below go no further than byte 69, so this one check covers them.
  if (pcx.size() < 128) {
    out.faults.push_back("shorter than a header");
    return out;
  }
  const auto byte = [&pcx](std::size_t at) { return static_cast<std::uint8_t>(pcx[at]); };
  if (byte(0) != 10 || byte(1) != 5 || byte(2) != 1 || byte(3) != 1 || byte(65) != 4 ||
      word_at(pcx, 4) != 0 || word_at(pcx, 6) != 0 || word_at(pcx, 68) != 1) {
    out.faults.push_back("not a ZSoft version 5 header of 4 planes of 1 bit and a colour palette");
  }
  // The header names the last column and row, counted from 0: 639 means a width of 640.
  out.width = static_cast<int>(word_at(pcx, 8)) + 1;
  out.height = static_cast<int>(word_at(pcx, 10)) + 1;
  const std::size_t line = word_at(pcx, 66);
  // A plane's row fills whole 16-bit words: width 17 gives (17 + 15) / 16 * 2 = 4 bytes. With
  // another length the slices can't be cut, so the reading stops.
  if (line % 2 != 0 || line != (static_cast<std::size_t>(out.width) + 15) / 16 * 2) {
    out.faults.push_back("bytes_per_line is " + std::to_string(line));
    return out;
  }
  for (std::size_t i = 0; i < 48; ++i) out.palette[i / 3][i % 3] = byte(16 + i);

  const auto w = static_cast<std::size_t>(out.width);
  out.indices.assign(w * static_cast<std::size_t>(out.height), 0);
  std::size_t at = 128;
  std::vector<std::uint8_t> slice;
  for (int y = 0; y < out.height; ++y) {
    for (int p = 0; p < 4; ++p) {
      slice.clear();
      while (slice.size() < line) {
        if (at >= pcx.size()) {
          out.faults.push_back("the data ends in row " + std::to_string(y));
          return out;
        }
        const std::uint8_t code = byte(at++);
        std::size_t run = 1;
        std::uint8_t value = code;
        // The top two bits mark a run: the low six are its length and the next byte its value. A
        // value of C0 or above can thus stand only in a run, such as C1 FF for one FF.
        if (code >= 0xC0) {
          if (at >= pcx.size()) {
            out.faults.push_back("the data ends in a run");
            return out;
          }
          run = code & 0x3Fu;
          value = byte(at++);
          if (run == 0) out.faults.push_back("a run of 0 in row " + std::to_string(y));
        }
        if (slice.size() + run > line) {
          out.faults.push_back("a run crosses the end of plane " + std::to_string(p) + " in row " +
                               std::to_string(y));
        }
        // Bytes past the end of the slice are not read below, and the next plane starts at the
        // next code, so a crossing run isn't carried over.
        slice.insert(slice.end(), run, value);
      }
      for (std::size_t x = 0; x < line * 8; ++x) {
        // The leftmost pixel is the high bit. Width 9 has 2 bytes a slice, so x from 9 to 15 is
        // padding.
        const unsigned bit = (slice[x / 8] >> (7 - x % 8)) & 1u;
        if (x < w) {
          auto& index = out.indices[static_cast<std::size_t>(y) * w + x];
          // Plane p supplies bit p of the index: a pixel set in planes 0, 1 and 2 only ends as 7.
          index = static_cast<std::uint8_t>(index | bit << p);
        } else if (bit != 0) {
          out.faults.push_back("padding bits set in plane " + std::to_string(p) + " of row " +
                               std::to_string(y));
        }
      }
    }
  }
  if (at != pcx.size()) out.faults.push_back("bytes after the last row");
  return out;
}

// The pixels as netpbm's pcxtoppm reads the file, top row first; empty when it fails.
inline std::vector<Rgb> netpbm_pixels(const std::string& pcx, int& width, int& height) {
  const fixture::TempDir dir;
  const std::string path = dir.write("PICTURE.PCX", fixture::Bytes(pcx.begin(), pcx.end()));
  FILE* pipe = ::popen(("pcxtoppm " + path).c_str(), "r");
  if (pipe == nullptr) return {};
  std::string ppm;
  char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ppm.append(buffer, n);
  // A shell that can't find pcxtoppm also ends with a non-zero status, so a missing tool gives an
  // empty result too.
  if (::pclose(pipe) != 0) return {};
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();  // the one white-space character before the pixels
  if (magic != "P6" || maxval != 255) return {};
  const std::size_t offset = static_cast<std::size_t>(in.tellg());
  std::vector<Rgb> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The exact size keeps the loop below inside the string.
  if (ppm.size() != offset + 3 * pixels.size()) return {};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c)
      pixels[i][c] = static_cast<std::uint8_t>(ppm[offset + 3 * i + c]);
  }
  return pixels;
}

}  // namespace planar_reading
