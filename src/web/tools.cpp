// What the page makes of pictures and icons besides running the program, as the host makes
// them: art of another kind (PNG, GIF, BMP, LBM, a PCX of 8 or 24 bits) converted into the
// 16-colour PCX that the program shows, with its colour report; and an icon as C source, as a
// mask and as a sprite. A module of its own, which the page fetches only when it first needs
// one of them: a page used only with PCX pictures never loads the decoders, and the program's
// module stays small.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "convert/picture.h"
#include "convert/to_pcx.h"
#include "core/icon.h"
#include "core/icon_source.h"

namespace {

// What tools_convert returns.
constexpr int kRefused = 0;    // the art cannot be converted: the report says why
constexpr int kConverted = 1;  // the PCX is at tools_made()
constexpr int kAsItIs = 2;     // refused, but a PCX: the program is to refuse it in its own words

// The last thing made, for the page to copy out, and the last colour report.
std::string g_made;
std::string g_report;

}  // namespace

extern "C" {

// Converts the `size` bytes at `bytes`, the file `file_name`, for the program. The report
// (tools_report) says what became of each colour, or why the art is refused.
EMSCRIPTEN_KEEPALIVE int tools_convert(const char* file_name, const std::uint8_t* bytes,
                                       std::size_t size) {
  const std::string_view art(reinterpret_cast<const char*>(bytes), size);
  const convert::Format format = convert::sniff(art);
  g_made.clear();
  auto decoded = convert::decode(art, convert::Pixels::indices_only);
  if (const auto* picture = std::get_if<convert::Picture>(&decoded)) {
    const std::string what =
        std::string(file_name) + " (" +
        convert::describe(format, picture->width, picture->height, picture->bits_per_pixel) + ")";
    auto made = convert::to_pcx(*picture, {});
    if (auto* conversion = std::get_if<convert::Conversion>(&made)) {
      g_report = what + " as a 16-colour PCX:\n" + convert::report(*conversion);
      g_made = std::move(conversion->pcx);
      return kConverted;
    }
    g_report = "cannot convert " + what + ": " + std::get<std::string>(made);
  } else {
    g_report = std::string("cannot convert ") + file_name + ": " + std::get<std::string>(decoded);
  }
  return format == convert::Format::pcx ? kAsItIs : kRefused;
}

EMSCRIPTEN_KEEPALIVE const char* tools_made() { return g_made.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t tools_made_size() { return g_made.size(); }
EMSCRIPTEN_KEEPALIVE const char* tools_report() { return g_report.c_str(); }

// The icon of `size` bytes at `icon` as the C header NAME.h, as `glyphcut --to-source NAME.ICN
// NAME.h` writes it; null when the bytes are no icon.
EMSCRIPTEN_KEEPALIVE const char* tools_icon_source(const char* name, const std::uint8_t* icon,
                                                   std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(icon), size);
  if (!std::holds_alternative<core::Icon>(core::parse_icon(bytes))) return nullptr;
  const std::string base(name);
  g_made = core::icon_source({core::SourceLanguage::c, base + ".h", base + ".ICN", std::nullopt},
                             base, base + ".ICN", bytes);
  return g_made.c_str();
}

// The mask (`which` 0) or the sprite (1) of the icon of `size` bytes at `icon` with colour `k`
// transparent, as `--mask k` writes NAME.MSK and NAME.SPR; at tools_made(), its length at
// tools_made_size(). False when the bytes are no icon.
EMSCRIPTEN_KEEPALIVE bool tools_icon_masked(const std::uint8_t* icon, std::size_t size, int k,
                                            int which) {
  const auto parsed = core::parse_icon(std::string(reinterpret_cast<const char*>(icon), size));
  const auto* shown = std::get_if<core::Icon>(&parsed);
  if (shown == nullptr) return false;
  core::MaskedIcon masked = core::masked_icon(*shown, k);
  g_made = which == 0 ? std::move(masked.mask) : std::move(masked.sprite);
  return true;
}

}  // extern "C"
