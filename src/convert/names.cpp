// What the formats and the standard colours are called, and how a file's kind is told.
#include <cstring>

#include "convert/picture.h"
#include "convert/to_pcx.h"

namespace convert {

// Tells a file's kind from its leading bytes and turns formats, colours and sizes into words.
// sniff() comes first: converted_kind() builds on its answer and asks deep_pcx() only about a PCX,
// while describe() takes its first word from format_name(). Nothing here keeps state.
Format sniff(std::string_view bytes) {
  const auto starts = [&](std::string_view magic, std::size_t at = 0) {
    // The length test must come first, since substr throws when `at` lies past the end.
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return Format::png;
  if (starts("GIF87a") || starts("GIF89a")) return Format::gif;
  if (starts("BM") && bytes.size() >= 26) return Format::bmp;
  if (starts("FORM") && starts("ILBM", 8)) return Format::ilbm;
  if (starts("FORM") && starts("PBM ", 8)) return Format::pbm;
  // One byte is a weak signature, so a whole header is required too; decode_pcx() skips those 128
  // bytes with a substr that throws on less.
  if (starts("\x0a") && bytes.size() >= 128) return Format::pcx;
  return Format::unknown;
}

bool deep_pcx(std::string_view bytes) {
  // kPlanes serves only as a length bound: 8 bits in 2 planes passes here, and decode_pcx()
  // refuses it.
  constexpr std::size_t kBits = 3, kPlanes = 65;
  return bytes.size() > kPlanes && static_cast<std::uint8_t>(bytes[kBits]) == 8;
}

bool converted_kind(std::string_view bytes) {
  const Format format = sniff(bytes);
  return format != Format::unknown && (format != Format::pcx || deep_pcx(bytes));
}

const char* format_name(Format format) {
  switch (format) {
    case Format::png:
      return "PNG";
    case Format::gif:
      return "GIF";
    case Format::bmp:
      return "BMP";
    case Format::ilbm:
      return "ILBM";
    case Format::pbm:
      return "PBM";
    case Format::pcx:
      return "PCX";
    case Format::unknown:
      break;
  }
  return "unknown";
}

std::string ega_name(std::uint8_t ega) {
  // The default palette of the 16-colour modes: index i shows these 6-bit colours.
  static constexpr std::uint8_t kDefault[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  static constexpr const char* kNames[16] = {
      "black",     "blue",          "green",     "cyan",       "red",         "magenta",
      "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
      "light red", "light magenta", "yellow",    "white"};
  // The position found picks the name: 0x14 sits at 6, so it is brown, while 0x06 matches no
  // entry.
  for (int i = 0; i < 16; ++i) {
    if (kDefault[i] == ega) return kNames[i];
  }
  return "";
}

std::string describe(Format format, int width, int height, int bits_per_pixel) {
  // format_name() gives a literal for every value, never null, which std::string could not take.
  return std::string(format_name(format)) + ", " + std::to_string(width) + " x " +
         std::to_string(height) + ", " + std::to_string(bits_per_pixel) +
         (bits_per_pixel == 1 ? " bit a pixel" : " bits a pixel");
}

}  // namespace convert
