// Art as people draw it (PNG, GIF, BMP, LBM/IFF, PCX of 8 or 24 bits), for the commands: read
// from its file with a bound, converted into the 4-plane PCX that the program shows, and the
// colour report on stderr. `glyphcut ART.png` shows the program such art as NAME.PCX, converted
// in memory, where NAME.PCX itself does not exist; and where the program refuses a picture as
// 256 colours, the host says what would make it one that the program shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "convert/picture.h"
#include "convert/to_pcx.h"
#include "core/names.h"

namespace host {

// The largest file taken as art: the largest picture decoded holds 16 Mi pixels, which even
// at four bytes a pixel and uncompressed is 64 MiB.
inline constexpr std::int64_t kLargestArt = std::int64_t{64} << 20;

// A file read whole, only if it is a regular file of at most kLargestArt bytes; `format` is
// what its first bytes say it is, even when it is too large to be read. `error` says why it
// was not read, naming the file.
struct ArtFile {
  convert::Format format = convert::Format::unknown;
  std::string bytes;
  std::string error;
};
ArtFile read_art(const std::string& path);

// A picture converted, with what it was.
struct Converted {
  convert::Format format = convert::Format::unknown;
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  convert::Conversion conversion;
};

// Decodes `bytes`, the file at `path`, and converts them. Or why not, naming the file.
std::variant<Converted, std::string> convert_art(const std::string& path, std::string_view bytes,
                                                 const convert::Choices& choices);

// The colour report of a conversion of the art at `path`, with its warnings, on stderr.
void tell_report(const std::string& path, const Converted& converted);

// What the program is shown as NAME.PCX when that file does not exist but the name typed is a
// picture of another kind: its conversion, served from memory under `name.picture`. Where
// NAME.PCX is there, or the name typed is no such picture, nothing changes.
struct ArtInstead {
  std::string art;                         // the file converted; empty when nothing changes
  std::shared_ptr<const std::string> pcx;  // the picture to serve
  std::string refused;  // why the art cannot be shown, for stderr; empty when it can
  [[nodiscard]] bool applies() const { return !art.empty(); }
};
// Tells the colour report on stderr when the art is converted.
ArtInstead art_instead(const std::string& typed, const core::ProgramName& name);

// Whether the program's words say that it refused a picture as 256 colours.
bool refused_as_deep(const std::string& transcript);

// For a picture that the program refused as 256 colours: how many bits a pixel it has and how
// many colours it uses and, where it has at most 16, the command that makes a picture of it
// that the program shows. A line or two for stderr, without the "glyphcut: ".
std::string deep_picture_hint(const std::string& picture);

}  // namespace host
