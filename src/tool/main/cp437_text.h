// Console texts are written here in UTF-8 for the reader and turned into the code page 437
// bytes that the program prints, at compile time. A character outside the small set below
// does not compile.
#pragma once

#include <cstddef>
#include <string_view>

namespace glyphcut {

consteval char cp437_byte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  switch (c) {
    case U'│':
      return '\xB3';
    case U'┤':
      return '\xB4';
    case U'╡':
      return '\xB5';
    case U'╕':
      return '\xB8';
    case U'╛':
      return '\xBE';
    case U'└':
      return '\xC0';
    case U'├':
      return '\xC3';
    case U'─':
      return '\xC4';
    case U'╞':
      return '\xC6';
    case U'═':
      return '\xCD';
    case U'╘':
      return '\xD4';
    case U'╒':
      return '\xD5';
    case U'┘':
      return '\xD9';
    default:
      throw "character without a code page 437 byte here";
  }
}

struct Cp437Text {
  static constexpr std::size_t kCapacity = 128;
  char bytes[kCapacity]{};  // NUL-terminated

  consteval Cp437Text(const char* utf8)  // NOLINT(google-explicit-constructor)
      : Cp437Text(std::string_view(utf8)) {}
  consteval explicit Cp437Text(std::string_view utf8) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < utf8.size();) {
      if (out + 1 >= kCapacity) throw "text too long for a console line";
      const auto lead = static_cast<unsigned char>(utf8[i]);
      const auto next = [&](std::size_t k) { return static_cast<char32_t>(utf8[i + k] & 0x3F); };
      char32_t c;
      if (lead < 0x80) {
        c = lead;
        i += 1;
      } else if ((lead & 0xE0) == 0xC0) {
        c = (static_cast<char32_t>(lead & 0x1F) << 6) | next(1);
        i += 2;
      } else if ((lead & 0xF0) == 0xE0) {
        c = (static_cast<char32_t>(lead & 0x0F) << 12) | (next(1) << 6) | next(2);
        i += 3;
      } else {
        throw "four-byte UTF-8 has no code page 437 byte";
      }
      bytes[out++] = cp437_byte(c);
    }
  }
};

}  // namespace glyphcut
