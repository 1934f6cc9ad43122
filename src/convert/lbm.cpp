// LBM (IFF): FORM ILBM, whose rows hold one to eight bit planes in turn (then the mask plane
// of masking 1, which is skipped), and FORM PBM, whose rows hold a byte a pixel; each row is
// padded to an even number of bytes (ILBM planes to 16 pixels). The BODY is plain or packed
// with ByteRun1; a run is read across the end of a row, as some writers let it go there.
//
// The colours are the CMAP's. Masking 2 makes the BMHD's transparent colour transparent;
// Extra Half-Brite (CAMG) adds the 32 colours at half brightness; HAM is refused, since its
// pixels are changes to the pixel before them rather than colours.
#include <algorithm>

#include "convert/decoders.h"

namespace convert::detail {

namespace {

constexpr std::uint32_t kHalfBrite = 0x80;
constexpr std::uint32_t kHam = 0x800;

struct Chunks {
  std::string_view bmhd, cmap, body;
  std::uint32_t camg = 0;
  bool cut = false;  // the file ends inside a chunk
};

Chunks walk(const Bytes& file) {
  Chunks chunks;
  // The FORM's own length is not trusted: some writers get it wrong.
  const std::size_t end = file.size();
  for (std::size_t at = 12; at + 8 <= end;) {
    const std::string_view id = file.view(at, 4);
    const std::size_t length = file.be32(at + 4);
    chunks.cut = length > end - at - 8;
    const std::string_view body = file.view(at + 8, std::min(length, end - at - 8));
    const auto take = [&](std::string_view& chunk) {
      if (chunk.empty()) chunk = body;  // the first of each
    };
    if (id == "BMHD") take(chunks.bmhd);
    if (id == "CMAP") take(chunks.cmap);
    if (id == "BODY") take(chunks.body);
    if (id == "CAMG" && body.size() >= 4) chunks.camg = Bytes{body}.be32(0);
    if (chunks.cut) break;
    at += 8 + length + (length & 1);  // chunks are padded to an even length
  }
  return chunks;
}

// The BODY's bytes, unpacked as they are asked for.
class Unpacker {
 public:
  Unpacker(std::string_view in, bool packed) : in_(in), packed_(packed) {}

  // Fills `out` with the next bytes; false when the BODY ends first.
  bool fill(std::uint8_t* out, std::size_t count) {
    for (std::size_t done = 0; done < count;) {
      if (literal_ > 0 || !packed_) {
        if (at_ >= in_.size()) return false;
        out[done++] = static_cast<std::uint8_t>(in_[at_++]);
        if (literal_ > 0) --literal_;
      } else if (repeat_ > 0) {
        out[done++] = value_;
        --repeat_;
      } else {
        if (at_ >= in_.size()) return false;
        const auto code = static_cast<std::int8_t>(in_[at_++]);
        if (code >= 0) {
          literal_ = code + 1;
        } else if (code != -128) {  // -128 is no operation
          if (at_ >= in_.size()) return false;
          value_ = static_cast<std::uint8_t>(in_[at_++]);
          repeat_ = 1 - code;
        }
      }
    }
    return true;
  }

 private:
  std::string_view in_;
  bool packed_;
  std::size_t at_ = 0;
  int literal_ = 0;  // bytes to copy as they are
  int repeat_ = 0;   // times more to write value_
  std::uint8_t value_ = 0;
};

}  // namespace

Decoded decode_lbm(std::string_view bytes, Format format) {
  const Chunks chunks = walk(Bytes{bytes});
  if (chunks.bmhd.size() < 20) {
    return chunks.cut || chunks.bmhd.empty() ? ends_early(format)
                                             : damaged(format, "its BMHD is short");
  }
  const Bytes bmhd{chunks.bmhd};
  const std::uint32_t width = bmhd.be16(0);
  const std::uint32_t height = bmhd.be16(2);
  const std::uint32_t planes = bmhd.u8(8);
  const std::uint32_t masking = bmhd.u8(9);
  const std::uint32_t compression = bmhd.u8(10);
  const std::uint32_t transparent = bmhd.be16(12);
  if (const auto refused = size_refused(format, width, height)) return *refused;
  const bool chunky = format == Format::pbm;
  if (chunky ? planes != 8 : planes < 1 || planes > 8) {
    return std::string("the ") + format_name(format) + " has " + std::to_string(planes) +
           " bit planes, and GLYPHCUT reads " + (chunky ? "8" : "1 to 8");
  }
  if (compression > 1) {
    return damaged(format, "its compression " + std::to_string(compression) + " is unknown");
  }
  if ((chunks.camg & kHam) != 0) {
    return std::string("the ") + format_name(format) +
           " is a HAM picture, whose pixels are changes rather than colours: GLYPHCUT does not "
           "read those";
  }
  if (chunks.cmap.size() < 3) return damaged(format, "it has no colour map (CMAP)");

  Picture picture{.format = format,
                  .width = static_cast<int>(width),
                  .height = static_cast<int>(height),
                  .bits_per_pixel = static_cast<int>(planes)};
  picture.palette.resize(std::min<std::size_t>(chunks.cmap.size() / 3, std::size_t{1} << planes));
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      picture.palette[i][c] = static_cast<std::uint8_t>(chunks.cmap[i * 3 + c]);
    }
    picture.palette[i][3] = 0xFF;
  }
  if ((chunks.camg & kHalfBrite) != 0 && planes == 6) {
    picture.palette.resize(std::min<std::size_t>(picture.palette.size(), 32));
    for (std::size_t i = 0, count = picture.palette.size(); i < count; ++i) {
      Rgba half = picture.palette[i];
      for (std::size_t c = 0; c < 3; ++c) half[c] = static_cast<std::uint8_t>(half[c] / 2);
      picture.palette.push_back(half);
    }
  }
  if (masking == 2 && transparent < picture.palette.size()) picture.palette[transparent][3] = 0;

  // Each row: ILBM's planes of 16-pixel words, then the mask plane of masking 1; PBM's bytes.
  const std::size_t plane_bytes = (width + 15) / 16 * 2;
  const std::size_t row_bytes =
      chunky ? width + (width & 1) : plane_bytes * (planes + (masking == 1 ? 1 : 0));
  // ByteRun1 makes at most 128 bytes of two, so a shorter BODY cannot hold the picture.
  const std::size_t most = compression == 1 ? 64 : 1;
  if (chunks.body.size() * most < row_bytes * height) return ends_early(format);

  Unpacker unpacker(chunks.body, compression == 1);
  std::vector<std::uint8_t> row(row_bytes);
  picture.indices.resize(std::size_t{width} * height);
  std::uint8_t* out = picture.indices.data();
  for (std::uint32_t y = 0; y < height; ++y, out += width) {
    if (!unpacker.fill(row.data(), row_bytes)) return ends_early(format);
    if (chunky) {
      std::copy_n(row.begin(), width, out);
      continue;
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint32_t index = 0;
      for (std::uint32_t p = 0; p < planes; ++p) {
        index |= (row[p * plane_bytes + x / 8] >> (7 - x % 8) & 1U) << p;
      }
      out[x] = static_cast<std::uint8_t>(index);
    }
  }
  return checked_indices(std::move(picture));
}

}  // namespace convert::detail
