// The PCX that the program shows: ZSoft version 5, 4 planes of 1 bit each, 16 colours in the
// header's palette, run-length codes that never cross the end of a slice.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace convert {

using Rgb = std::array<std::uint8_t, 3>;

// The header holds xmax and ymax in 16 bits.
inline constexpr int kMostPcxSide = 65535;

// Each pixel's index in the PCX from the byte that a picture holds for it.
using IndexOf = std::array<std::uint8_t, 256>;

// The whole file for `width` x `height` pixels, top row first, each side 1 to kMostPcxSide:
// pixel value v is drawn in colour index_of[v], 0 to 15.
std::string write_planar_pcx(int width, int height, std::span<const std::uint8_t> pixels,
                             const IndexOf& index_of, const std::array<Rgb, 16>& palette);

}  // namespace convert
