// stb_image (Debian's libstb-dev), built here once with the two formats that it reads for us:
// PNG of every kind, and BMP of 16, 24 or 32 bits with their bit fields and alpha. Its
// functions are static to this file, so another copy elsewhere in a program cannot clash.
//
// stb_image inflates a PNG into a buffer that it doubles for as long as data keeps coming, so
// a few kilobytes made to inflate without end would take gigabytes. Every allocation is
// therefore bounded by what the picture at hand can need: its rows at 16 bits a sample in four
// channels, a few times over, and twice the file (the compressed data, gathered).
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "convert/decoders.h"

namespace {

thread_local std::size_t most_bytes = 0;

void* bounded_malloc(std::size_t size) { return size <= most_bytes ? std::malloc(size) : nullptr; }

void* bounded_realloc(void* block, std::size_t size) {
  return size <= most_bytes ? std::realloc(block, size) : nullptr;
}

}  // namespace

#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS convert::kMostSide
#define STBI_MALLOC(size) bounded_malloc(size)
#define STBI_REALLOC(block, size) bounded_realloc(block, size)
#define STBI_FREE(block) std::free(block)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
// Its include folder is a system one, which hides its warnings, but g++ reports a few of them
// where the code is inlined into ours: stb_image fills the fields that it reads on the paths
// where it reads them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb_image.h>

namespace convert::detail {

std::variant<std::vector<std::uint8_t>, std::string> stb_rgba(std::string_view bytes, int width,
                                                              int height) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::string("the file is larger than 2 GiB");
  }
  const auto row = static_cast<std::size_t>(width) * 8 + 1;
  most_bytes =
      4 * row * static_cast<std::size_t>(height) + 2 * bytes.size() + (std::size_t{1} << 20);
  stbi__g_failure_reason = nullptr;  // not some earlier picture's
  int got_width = 0;
  int got_height = 0;
  int channels = 0;
  const std::unique_ptr<stbi_uc, decltype(&std::free)> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &got_width, &got_height, &channels, 4),
      &std::free);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return std::string("its pixels cannot be unpacked") +
           (reason ? std::string(" (") + reason + ")" : "");
  }
  if (got_width != width || got_height != height) {
    return "its size is " + std::to_string(got_width) + " x " + std::to_string(got_height) +
           " pixels, not the header's";
  }
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  return std::vector<std::uint8_t>(pixels.get(), pixels.get() + size);
}

std::variant<Inflated, std::string> stb_inflate(std::string_view zlib, std::size_t expected) {
  if (zlib.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      expected >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::string("the pixel data is larger than 2 GiB");
  }
  // Room for what the rows need and a little more, which readers of PNG tolerate.
  most_bytes = expected + (std::size_t{1} << 20);
  stbi__g_failure_reason = nullptr;
  int length = 0;
  Inflated inflated;
  inflated.bytes.reset(reinterpret_cast<std::uint8_t*>(stbi_zlib_decode_malloc_guesssize_headerflag(
      zlib.data(), static_cast<int>(zlib.size()), static_cast<int>(expected) + 1, &length, 1)));
  if (!inflated.bytes) {
    const char* reason = stbi_failure_reason();
    return std::string("its pixel data cannot be inflated") +
           (reason ? std::string(" (") + reason + ")" : "");
  }
  inflated.size = static_cast<std::size_t>(length);
  return inflated;
}

}  // namespace convert::detail
