/*
 * Converts 8-bit RGB triples into EGA register values and loads them into the palette. One route
 * is pcx_palette_to_ega followed by set_ega_palette, which goes through the BIOS; the other is
 * pcx_palette_to_bgi, which converts and hands the result to setallpalette. Both conversions rest
 * on register_value and stop at 16 entries.
 */
#include "tool/ega/palette.h"

#include <algorithm>

#include "tool/gfx/graphics.h"
#include "tool/platform.h"

namespace glyphcut {
namespace {

constexpr int kPaletteEntries = 16;

// Red, green, blue: the secondary and primary bit of each component.
constexpr std::uint8_t kSecondary[3] = {0x20, 0x10, 0x08};
constexpr std::uint8_t kPrimary[3] = {0x04, 0x02, 0x01};

// The components use separate bits, so their order does not matter: 255, 130, 60 gives 0x24, 0x02
// and 0x08, together 0x2E.
std::uint8_t register_value(const std::uint8_t* rgb) {
  std::uint8_t value = 0;
  for (int c = 0; c < 3; ++c) ega_component_bits(&value, rgb + c, kSecondary[c], kPrimary[c]);
  return value;
}

}  // namespace

// Touches only the two bits passed in, and leaves them as they are for a component up to 51, so
// the caller must start from zero.
void ega_component_bits(std::uint8_t* dest, const std::uint8_t* component, std::uint8_t secondary,
                        std::uint8_t primary) {
  const std::uint8_t v = *component;
  if (v <= 51) return;
  *dest |= secondary;
  if (v <= 119) return;
  *dest &= static_cast<std::uint8_t>(~secondary);
  *dest |= primary;
  if (v <= 187) return;
  *dest |= secondary;
}

void pcx_palette_to_ega(std::uint8_t* dest, const std::uint8_t* src, std::uint16_t count) {
  // The system passes 16; a larger count would run past the colour map and the register file.
  const int n = std::min<int>(count, kPaletteEntries);
  for (int i = 0; i < n; ++i) dest[i] = register_value(src + 3 * i);
}

void set_ega_palette(const std::uint8_t* table, std::int16_t count) {
  const int n = std::min<int>(count, kPaletteEntries);
  for (int i = 0; i < n; ++i) {
    // Cleared on each pass because int86 is given the same r for its results.
    REGS r{};
    r.h.ah = kVideoPalette;
    r.h.al = kPaletteSetOne;
    r.h.bl = static_cast<std::uint8_t>(i);
    r.h.bh = table[i];
    int86(kVideoInterrupt, &r, &r);
  }
}

void rgb_triples_to_ega(std::uint8_t* dest, const std::uint8_t* src, std::int16_t count) {
  for (std::int16_t i = 0; i < count && i < kPaletteEntries; ++i) {
    *dest = register_value(src);
    src += 3;
    ++dest;
  }
}

void pcx_palette_to_bgi(const std::uint8_t* src, std::uint8_t planes) {
  palettetype palette{};
  // The record holds 16 colours, enough for up to four planes.
  const int entries = planes >= 8 ? 256 : 1 << planes;
  // With one plane only two entries are converted, and a size of 2 keeps setallpalette from
  // storing the zeros after them.
  std::uint8_t values[kPaletteEntries] = {};
  rgb_triples_to_ega(values, src, static_cast<std::int16_t>(std::min(entries, kPaletteEntries)));
  // Register values reach 0x3F at most, so none turns negative, which setallpalette would take as
  // leaving that colour alone.
  for (int i = 0; i < kPaletteEntries; ++i) palette.colors[i] = static_cast<std::int8_t>(values[i]);
  palette.size = static_cast<std::uint8_t>(entries);
  setallpalette(&palette);
}

}  // namespace glyphcut
