// PCX colour maps into EGA palette registers: each 8-bit component falls into one of four
// levels by the thresholds 52, 120 and 188, giving its primary (2/3) and secondary (1/3) bit
// of the 6-bit rgbRGB register value.
#pragma once

#include <cstdint>

namespace glyphcut {

void pcx_palette_to_ega(std::uint8_t* dest, const std::uint8_t* src, std::uint16_t count);
void set_ega_palette(const std::uint8_t* table, std::int16_t count);

// The same conversion, loaded through the graphics library.
void pcx_palette_to_bgi(const std::uint8_t* src, std::uint8_t planes);
void rgb_triples_to_ega(std::uint8_t* dest, const std::uint8_t* src, std::int16_t count);
void ega_component_bits(std::uint8_t* dest, const std::uint8_t* component, std::uint8_t secondary,
                        std::uint8_t primary);

}  // namespace glyphcut
