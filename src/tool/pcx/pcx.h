// PCX input: the 128-byte header, the picture's class, the run-length rule and the loader
// that decodes a picture into one block and hands it to the screen.
//
// The rule is the one this program has always applied: each slice (one plane's part of a
// scan line) is decoded on its own, and the code that completes a slice may overshoot it; the
// overshoot is dropped and the next slice starts at the next code. Past the end of the file
// every read is FFh, a run of 63 FFh bytes, so a short file decodes to set pixels.
#pragma once

#include <cstdint>

#include "tool/platform.h"

namespace glyphcut {

struct PcxHeader {
  std::uint8_t manufacturer;  // 10 for PCX
  std::uint8_t version;
  std::uint8_t encoding;
  std::uint8_t bits_per_pixel;
  std::uint16_t xmin, ymin, xmax, ymax;
  std::uint16_t hres, vres;
  std::uint8_t colormap[48];  // 16 x red, green, blue
  std::uint8_t reserved;
  std::uint8_t planes;
  std::uint16_t bytes_per_line;
  std::uint16_t palette_info;
  std::uint16_t hscreen_size, vscreen_size;
  std::uint8_t filler[54];
};

inline constexpr std::size_t kPcxHeaderSize = 128;
// The fields fill the file's header exactly, with no padding between them.
static_assert(sizeof(PcxHeader) == kPcxHeaderSize);

// The header's fields from its 128 bytes, little-endian whatever the host.
PcxHeader decode_pcx_header(const std::uint8_t (&bytes)[kPcxHeaderSize]);

enum PcxClass : std::uint16_t { kPcxNone = 0, kPcxMono = 1, kPcx16 = 16, kPcx256 = 256 };
PcxClass classify_pcx(const PcxHeader& header);

extern PcxHeader pcx_header;
extern std::uint16_t pcx_width;
extern std::uint16_t pcx_height;
extern std::uint16_t pcx_line_bytes;
extern std::uint8_t& pcx_planes;  // the header's own planes byte

// Decodes one slice into dest and returns how many bytes its codes produced: at least
// pcx_line_bytes, more when the last run overshot.
std::uint32_t read_pcx_line(FarPtr dest, FILE* file);
std::uint32_t read_mono_image(FarPtr dest, FILE* file);
void read_planar_image(FarPtr dest, FILE* file);

// Loads the picture and draws it; 0 to go on, 2 after a failure it reported.
std::uint16_t load_pcx(const char* name);

void pcx_load_data();

}  // namespace glyphcut
