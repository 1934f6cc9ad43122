// Any bytes as a picture: decode() either says why not, in words, or gives a picture whose
// sizes agree and whose indices, if it has any, lie within its palette and give its colours.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "convert/picture.h"

// Decodes the input in full and, when the picture has indices, a second time without colours to
// compare the two results. The order of the checks matters: the sizes are proved before anything
// is read through them, and the first check that fails aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = convert::decode(bytes);
  if (const auto* why = std::get_if<std::string>(&decoded)) {
    check(!why->empty(), "a refusal says why");
    return 0;
  }
  const convert::Picture& picture = std::get<convert::Picture>(decoded);
  check(picture.format != convert::Format::unknown && picture.format == convert::sniff(bytes),
        "the picture is of the kind its first bytes say");
  // Must come before the casts below, where a negative side would turn into a huge unsigned count.
  check(picture.width > 0 && picture.height > 0 && picture.width <= convert::kMostSide &&
            picture.height <= convert::kMostSide,
        "each side is within the bounds");
  // Each side is widened before the multiplication, so the product is not formed in int.
  const auto pixels =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  check(static_cast<std::int64_t>(pixels) <= convert::kMostPixels, "so are the pixels");
  check(picture.rgba.size() == pixels * 4, "there are four bytes for each pixel");
  check(picture.bits_per_pixel > 0, "the bits of a pixel are known");
  if (!picture.indexed()) {
    check(picture.palette.empty(), "a palette comes with indices");
    return 0;
  }
  check(picture.indices.size() == pixels, "there is an index for each pixel");
  // A refusal here leaves a null pointer, which fails the check below before anything is read
  // through it.
  const auto bare = convert::decode(bytes, convert::Pixels::indices_only);
  const auto* indices_only = std::get_if<convert::Picture>(&bare);
  check(indices_only != nullptr && indices_only->rgba.empty() &&
            indices_only->indices == picture.indices && indices_only->palette == picture.palette,
        "without its colours, a picture has the same indices and palette");
  check(!picture.palette.empty() && picture.palette.size() <= 256,
        "the palette holds 1 to 256 colours");
  // Pixel i owns bytes 4i to 4i + 3: pixel 2 with index 5 compares palette[5] with rgba[8] to
  // rgba[11].
  for (std::size_t i = 0; i < pixels; ++i) {
    // Has to precede the lookup, which is not bounds-checked itself.
    check(picture.indices[i] < picture.palette.size(), "each index is within the palette");
    const convert::Rgba& colour = picture.palette[picture.indices[i]];
    check(std::equal(colour.begin(), colour.end(), picture.rgba.begin() + static_cast<long>(i * 4)),
          "each pixel has its palette entry's colour");
  }
  return 0;
}
