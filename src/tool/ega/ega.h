// The 640 x 350 16-colour EGA screen: graphics start-up, the row table, the plane writer
// that copies decoded PCX rows into video memory, and the far-pointer step for blocks larger
// than one segment.
//
// Rows are written straight into video memory through the Map Mask, one plane at a time; the
// graphics library only starts graphics here and never draws the picture.
#pragma once

#include <array>
#include <cstdint>

#include "tool/platform.h"

namespace glyphcut {

extern std::array<std::uint16_t, kScreenHeight> row_offset;

// Starts the graphics library and sets mode 10h, or prints why not and ends with status 1.
void start_graphics();
void set_ega_mode();
void set_text_mode();
void set_map_mask(std::uint16_t mask);

// The far pointer `count` bytes after p, with an offset of 0 to 30.
inline FarPtr huge_add(FarPtr p, std::uint32_t count) {
  const auto seg = static_cast<std::uint16_t>(p.seg + (p.off >> 4) + (count >> 4));
  const auto off = static_cast<std::uint16_t>((p.off & 0x0F) + (count & 0x0F));
  return MK_FP(seg, off);
}
// memset for blocks that one far pointer cannot span: steps with huge_add, so no offset wraps.
void huge_fill(FarPtr p, std::uint8_t value, std::uint32_t count);

// Four slices of `count` bytes at src, plane 0 first, into the planes of screen row `row`.
void put_planar_row(FarPtr src, std::uint16_t count, std::uint16_t row);
void show_mono_image(FarPtr image);
void show_planar_image(FarPtr image);

// `count` one-byte pixels (a multiple of 8) into four plane bit strings of count / 8 bytes.
void pixels_to_planes(FarPtr dest, FarPtr src, std::uint16_t count);

void ega_load_data();

}  // namespace glyphcut
