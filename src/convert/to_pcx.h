// A decoded picture as the program shows pictures: a 4-plane, 1 bit a plane PCX with a
// 16-colour palette, and a report of what became of each colour.
//
// The colours, as a person expects them:
// - art in the 16 standard EGA colours, in any of their usual spellings, keeps the standard
//   index of each, so that its icons draw right with the default palette;
// - other art of at most 16 colours keeps its file's index order where every index in use is
//   below 16 (else the order of first appearance); each colour becomes the nearest of the
//   EGA's 64, which the PCX palette holds, so that the program loads it;
// - a colour farther than a small tolerance from every EGA colour is refused (unless
//   `nearest`), as are more than 16 colours and partly transparent pixels; fully transparent
//   ones become colour 0, or `transparent`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/picture.h"

namespace convert {

struct Choices {
  bool nearest = false;            // --nearest: the nearest EGA colour is fine
  std::optional<int> transparent;  // --transparent K: 0 to 15
};

// One colour of the picture and what became of it.
struct ColourFate {
  Rgba source{};         // as the file has it (alpha 0 for the transparent pixels)
  int index = 0;         // its colour index in the PCX, 0 to 15
  std::uint8_t ega = 0;  // the 6-bit EGA colour that the palette register gets
  double distance = 0;   // from the source's RGB to that EGA colour's
  std::uint64_t pixels = 0;
  int first_x = 0, first_y = 0;  // where it first appears, in reading order
};

struct Conversion {
  std::string pcx;                    // the whole file
  std::string rule;                   // which colour rule was used, in words
  std::vector<ColourFate> colours;    // by index, then by source
  std::vector<std::string> warnings;  // e.g. larger than the screen
};

// Returns the conversion, or why the picture is refused, in words for stderr: a sentence, and
// where it names colours, an indented line for each (its pixel count and first position, or
// for too many colours the most frequent); no newline at the end.
std::variant<Conversion, std::string> to_pcx(const Picture& picture, const Choices& choices);

// The colour report, lines for stderr, each ending in a newline: the rule, then a line for
// each colour (its RGB, the index, the name of the 16 standard ones, the 6-bit value, the
// distance and the pixels), then a line for each warning.
std::string report(const Conversion& conversion);

// The name of a 6-bit EGA colour that is one of the 16 standard ones ("black", "blue", ...
// "white"), or an empty string.
std::string ega_name(std::uint8_t ega);

}  // namespace convert
