// Pictures as people draw them (PNG, GIF, BMP, LBM/IFF, PCX of 8 or 24 bits), decoded into one
// form: RGBA pixels, and for a file with a palette the index of each pixel and the palette.
// The same code serves the native programs and the page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace convert {

enum class Format { png, gif, bmp, ilbm, pbm, pcx, unknown };

// The format by the file's first bytes, whatever its name says.
Format sniff(std::string_view bytes);
// Whether a PCX holds 8 bits in each of its planes: 256 colours, or 24 bits in three planes.
// The program shows every other PCX itself, or refuses it with words of its own.
bool deep_pcx(std::string_view bytes);
// Whether a file is art that the program does not read itself and GLYPHCUT converts: every
// format that decode() reads, but a PCX that is not deep.
bool converted_kind(std::string_view bytes);

// "PNG", "GIF", "BMP", "ILBM", "PBM", "PCX".
const char* format_name(Format format);
// "PNG, 640 x 350, 4 bits a pixel": a picture as the colour report names it.
std::string describe(Format format, int width, int height, int bits_per_pixel);

// The largest picture decoded: a header that claims more is refused before anything is
// allocated for it.
inline constexpr int kMostSide = 16384;
inline constexpr std::int64_t kMostPixels = std::int64_t{4096} * 4096;

using Rgba = std::array<std::uint8_t, 4>;

struct Picture {
  Format format = Format::unknown;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;          // as the file stores a pixel: 1, 4, 8, 24, 32...
  std::vector<std::uint8_t> rgba;  // width x height x 4, top row first (see Pixels)
  // Only for a file with a palette (indexed PNG, GIF, BMP of 8 bits or fewer, LBM, PCX of 8
  // bits or of 1-bit planes): each pixel's index into `palette`, as the file holds it, and the
  // palette, whose transparent entries (tRNS, the GIF's transparent index, LBM masking 2) have
  // alpha 0. Each pixel's RGBA is its entry.
  std::vector<std::uint8_t> indices;
  std::vector<Rgba> palette;
  [[nodiscard]] bool indexed() const { return !indices.empty(); }
};

// What a picture with a palette comes with: its colours as RGBA too, or its indices and palette
// only (the conversion needs no more, and a picture's RGBA is four times its indices). A
// picture without a palette always has its RGBA.
enum class Pixels { with_colours, indices_only };

// Decodes a whole file. Returns the picture, or why not, in words for stderr ("not a picture
// of a kind that GLYPHCUT reads (PNG, GIF, BMP, LBM or PCX)", "the PNG ends before its pixels
// do", "the PNG has 60000 x 60000 pixels, more than GLYPHCUT takes (at most 16384 on a side and
// 16777216 in all)"). A size too large is refused from the header, before anything is
// allocated for it.
std::variant<Picture, std::string> decode(std::string_view bytes,
                                          Pixels pixels = Pixels::with_colours);

}  // namespace convert
