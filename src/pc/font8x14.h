// The machine's character set: the 8x14 code page 437 font that the video BIOS draws text
// with in the 640x350 mode and in 80x25 text mode, and the Unicode character of each code.
// Defined in font8x14.cpp, which tools/make_font.py generates.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

extern const std::array<std::array<std::uint8_t, 14>, 256> kFont8x14;
extern const std::array<char32_t, 256> kCp437ToUnicode;

}  // namespace pc
