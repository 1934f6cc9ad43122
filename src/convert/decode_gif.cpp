// GIF: the first picture of the file, with its own indices and colour table (the local one,
// else the global one), and the transparent index of the Graphic Control Extension before it.
//
// Read here rather than by stb_image, which gives colours only, and which paints the pixels of
// a file cut short as transparent without a word: this reader knows when the LZW codes end
// before the picture does. The screen is the logical screen, grown to hold the first picture
// where that lies beyond it; pixels outside the first picture are transparent where the file
// has a transparent index, else the background colour.
#include <algorithm>
#include <array>

#include "convert/decoders.h"

namespace convert::detail {

namespace {

constexpr int kMostCodes = 4096;  // LZW codes are at most 12 bits

struct Image {
  std::size_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  std::string_view table;  // RGB triples
  int table_bits = 0;
  int transparent = -1;
  std::size_t data = 0;  // where the LZW minimum code size is
};

// The data sub-blocks from `at`, joined; `whole` says whether their terminator is there.
std::string sub_blocks(const Bytes& file, std::size_t at, bool& whole) {
  std::string joined;
  while (file.has(at, 1)) {
    const std::size_t length = file.u8(at);
    if (length == 0) {
      whole = true;
      return joined;
    }
    joined.append(file.view(at + 1, std::min(length, file.size() - at - 1)));
    at += 1 + length;
  }
  whole = false;
  return joined;
}

// Past the sub-blocks from `at`, or npos when the file ends first.
std::size_t skip_sub_blocks(const Bytes& file, std::size_t at) {
  while (file.has(at, 1) && file.u8(at) != 0) at += 1 + file.u8(at);
  return file.has(at, 1) ? at + 1 : std::string_view::npos;
}

// The first image's descriptor and what applies to it, or why not.
std::variant<Image, std::string> find_image(const Bytes& file, std::string_view global,
                                            int global_bits, std::size_t at) {
  Image image;
  for (;;) {
    if (!file.has(at, 1)) return ends_early(Format::gif);
    switch (file.u8(at)) {
      case 0x21: {  // an extension: the Graphic Control Extension, or one to skip
        if (file.u8(at + 1) == 0xF9 && file.u8(at + 2) >= 4 && file.has(at, 7)) {
          if ((file.u8(at + 3) & 1) != 0) image.transparent = static_cast<int>(file.u8(at + 6));
        }
        at = skip_sub_blocks(file, at + 2);
        if (at == std::string_view::npos) return ends_early(Format::gif);
        break;
      }
      case 0x2C: {  // the image descriptor
        if (!file.has(at, 10)) return ends_early(Format::gif);
        image.left = file.le16(at + 1);
        image.top = file.le16(at + 3);
        image.width = file.le16(at + 5);
        image.height = file.le16(at + 7);
        const std::uint32_t flags = file.u8(at + 9);
        image.interlaced = (flags & 0x40) != 0;
        at += 10;
        image.table = global;
        image.table_bits = global_bits;
        if ((flags & 0x80) != 0) {
          image.table_bits = static_cast<int>(flags & 7) + 1;
          const std::size_t size = std::size_t{3} << image.table_bits;
          if (!file.has(at, size)) return ends_early(Format::gif);
          image.table = file.view(at, size);
          at += size;
        }
        image.data = at;
        return image;
      }
      case 0x3B:
        return damaged(Format::gif, "it holds no picture");
      default:
        return damaged(Format::gif, "a block of an unknown kind (" + std::to_string(file.u8(at)) +
                                        ") comes before its picture");
    }
  }
}

// The LZW codes unpacked into at most `count` indices; fewer when the codes end first.
std::variant<std::vector<std::uint8_t>, std::string> unpack(std::string_view codes, int least,
                                                            std::size_t count) {
  if (least < 2 || least > 8) {
    return damaged(Format::gif, "its LZW code size " + std::to_string(least) + " is impossible");
  }
  const int clear = 1 << least;
  const int end = clear + 1;
  std::array<std::uint16_t, kMostCodes> prefix{};
  std::array<std::uint8_t, kMostCodes> suffix{};
  std::array<std::uint8_t, kMostCodes> first{};  // each string's first index
  std::array<std::uint8_t, kMostCodes> stack{};
  for (int c = 0; c < clear; ++c) {
    suffix[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    first[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  }
  std::vector<std::uint8_t> out;
  int size = least + 1;
  int next = end + 1;
  int previous = -1;
  std::uint32_t bits = 0;
  int held = 0;
  std::size_t at = 0;
  while (out.size() < count) {
    while (held < size && at < codes.size()) {
      bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(codes[at++])) << held;
      held += 8;
    }
    if (held < size) break;
    const int code = static_cast<int>(bits & ((1U << size) - 1));
    bits >>= size;
    held -= size;
    if (code == clear) {
      size = least + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (previous < 0) {
      if (code > clear) return damaged(Format::gif, "its LZW codes are out of order");
      out.push_back(static_cast<std::uint8_t>(code));
      previous = code;
      continue;
    }
    if (code > next) return damaged(Format::gif, "its LZW codes are out of order");
    // A code not yet in the table stands for the previous string and that string's first index.
    const int known = code == next ? previous : code;
    const std::uint8_t head = first[static_cast<std::size_t>(known)];
    std::size_t depth = 0;
    if (code == next) stack[depth++] = head;
    int c = known;
    for (; c > end; c = prefix[static_cast<std::size_t>(c)]) {
      stack[depth++] = suffix[static_cast<std::size_t>(c)];
    }
    stack[depth++] = static_cast<std::uint8_t>(c);
    while (depth > 0 && out.size() < count) out.push_back(stack[--depth]);
    if (next < kMostCodes) {
      prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(previous);
      suffix[static_cast<std::size_t>(next)] = head;
      first[static_cast<std::size_t>(next)] = first[static_cast<std::size_t>(previous)];
      ++next;
      if (next == 1 << size && size < 12) ++size;
    }
    previous = code;
  }
  return out;
}

// The row of the picture that the n-th row of an interlaced file holds: rows 0, 8, 16...,
// then 4, 12..., then 2, 6, 10..., then the odd ones.
std::size_t interlaced_row(std::size_t n, std::size_t height) {
  static constexpr std::size_t kPasses[][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  for (const auto& [start, step] : kPasses) {
    const std::size_t rows = height > start ? (height - start + step - 1) / step : 0;
    if (n < rows) return start + n * step;
    n -= rows;
  }
  return n;
}

}  // namespace

Decoded decode_gif(std::string_view bytes) {
  const Bytes file{bytes};
  if (!file.has(0, 13)) return ends_early(Format::gif);
  const std::size_t screen_width = file.le16(6);
  const std::size_t screen_height = file.le16(8);
  const std::uint32_t flags = file.u8(10);
  const std::uint32_t background = file.u8(11);
  std::size_t at = 13;
  std::string_view global;
  int global_bits = 0;
  if ((flags & 0x80) != 0) {
    global_bits = static_cast<int>(flags & 7) + 1;
    global = file.view(at, std::size_t{3} << global_bits);
    if (global.empty()) return ends_early(Format::gif);
    at += global.size();
  }
  const auto found = find_image(file, global, global_bits, at);
  if (const auto* why = std::get_if<std::string>(&found)) return *why;
  const Image& image = std::get<Image>(found);
  const std::size_t width = std::max(screen_width, image.left + image.width);
  const std::size_t height = std::max(screen_height, image.top + image.height);
  if (const auto refused = size_refused(Format::gif, static_cast<std::int64_t>(width),
                                        static_cast<std::int64_t>(height))) {
    return *refused;
  }
  if (image.width == 0 || image.height == 0) return damaged(Format::gif, "its picture is empty");
  if (image.table.empty()) return damaged(Format::gif, "it has no colour table");

  bool whole = false;
  const std::string codes = sub_blocks(file, image.data + 1, whole);
  const std::size_t count = image.width * image.height;
  auto unpacked = unpack(codes, static_cast<int>(file.u8(image.data)), count);
  if (const auto* why = std::get_if<std::string>(&unpacked)) return *why;
  const std::vector<std::uint8_t>& frame = std::get<std::vector<std::uint8_t>>(unpacked);
  if (frame.size() < count) {
    return whole ? damaged(Format::gif, "its LZW codes end before its pixels do")
                 : ends_early(Format::gif);
  }

  Picture picture{.format = Format::gif,
                  .width = static_cast<int>(width),
                  .height = static_cast<int>(height),
                  .bits_per_pixel = image.table_bits};
  const std::size_t entries = image.table.size() / 3;
  picture.palette.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      picture.palette[i][c] = static_cast<std::uint8_t>(image.table[i * 3 + c]);
    }
    picture.palette[i][3] = static_cast<int>(i) == image.transparent ? 0 : 0xFF;
  }
  const bool has_transparent =
      image.transparent >= 0 && static_cast<std::size_t>(image.transparent) < entries;
  const std::uint8_t outside =
      static_cast<std::uint8_t>(has_transparent ? static_cast<std::uint32_t>(image.transparent)
                                                : (background < entries ? background : 0));
  picture.indices.assign(width * height, outside);
  for (std::size_t n = 0; n < image.height; ++n) {
    const std::size_t y = image.interlaced ? interlaced_row(n, image.height) : n;
    std::copy_n(frame.begin() + static_cast<long>(n * image.width), image.width,
                picture.indices.begin() + static_cast<long>((image.top + y) * width + image.left));
  }
  return checked_indices(std::move(picture));
}

}  // namespace convert::detail
