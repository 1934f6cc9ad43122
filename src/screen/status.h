// The window's status line, in the strip that Layout sets aside below the picture: the live
// box, the program's wait for a key, or the keys, in the machine's own 8 x 14 font. It is
// drawn straight into the window's pixels, never into the frame or video memory, and only the
// characters that changed are drawn again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/frame.h"
#include "screen/live_box.h"

namespace screen {

// What the line is about, which sets its colour.
enum class Tone : std::uint8_t {
  keys,     // the keys, while nothing else is to be said
  box,      // the pointer or the box being pulled
  wait,     // the program waits for a key
  warning,  // the box is too large for one image block
};

// The strip's background, then a colour for each tone, as 0xRRGGBB: none of them the EGA's
// black, so the strip stands apart from the picture's border, and the warning a clear orange.
inline constexpr std::size_t kStatusColours = 5;
inline constexpr std::array<std::uint32_t, kStatusColours> kStatusRgb = {
    0x202428, 0xA8B4C0, 0xF0F0F0, 0xFFD040, 0xFF6A20};
inline constexpr std::size_t colour_of(Tone tone) { return 1 + static_cast<std::size_t>(tone); }

struct StatusLine {
  std::string text;   // where the strip is wide enough
  std::string brief;  // where it is not
  Tone tone = Tone::keys;
  friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// What the line says: while the program waits for a key, that it does, and that any key but
// the window's own L and G answers it; while a box is pulled, its corners, its size in pixels
// and in bytes, and whether one image block holds it; with `keys`, or where the program shows
// no cursor, the keys; else the pointer.
StatusLine status_line(const BoxState& box, bool key_wait, bool keys);

// The words that the strip shows: the text where it fits, else the brief, cut at the strip's end.
std::string status_words(const Layout& layout, const StatusLine& line);

// The parts of the strip that differ between two lines as shown: the runs of characters that
// differ, each the strip's whole height; the whole strip where the colour changes; none where
// nothing does.
std::vector<Box> status_changes(const Layout& layout, const StatusLine& before,
                                const StatusLine& after);

// Paints `area` (output pixels, cut to the strip) of the status line into 32-bit pixels,
// `pitch` pixels a row: the background, and the words in their tone's colour. `colours` are
// kStatusRgb in the output's format.
void paint_status(const Layout& layout, const StatusLine& line,
                  const std::array<std::uint32_t, kStatusColours>& colours, const Box& area,
                  std::uint32_t* pixels, int pitch);

// `text` in the machine's 8 x 14 font, each font pixel a square of `scale`, the first
// character's top left at x, y; only its set pixels are drawn, and only inside `clip`.
void draw_text(std::string_view text, int x, int y, int scale, std::uint32_t colour,
               const Box& clip, std::uint32_t* pixels, int pitch);

}  // namespace screen
