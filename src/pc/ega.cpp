#include "pc/ega.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {
namespace {

// Map Mask value -> the bits of an interleaved word that a write may change.
constexpr std::array<std::uint32_t, 16> kMergeMasks = [] {
  std::array<std::uint32_t, 16> masks{};
  for (std::uint32_t m = 0; m < 16; ++m) {
    for (int p = 0; p < kPlanes; ++p) {
      if (m & (1u << p)) masks[m] |= 0xFFu << (8 * p);
    }
  }
  return masks;
}();

constexpr std::uint8_t kSeqMapMask = 2;

}  // namespace

void Ega::FreeDeleter::operator()(std::uint32_t* p) const { std::free(p); }

Ega::Ega() : planes_(static_cast<std::uint32_t*>(std::calloc(kPlaneBytes, sizeof(std::uint32_t)))) {
  if (!planes_) throw std::bad_alloc();
}

void Ega::sequencer_data(std::uint8_t value) {
  switch (sequencer_index_) {
    case kSeqMapMask:  // Map Mask
      map_mask_ = value & 0x0F;
      write_mask_ = kMergeMasks[map_mask_];
      break;
    default:  // reset, clocking, character map, memory mode: not modelled
      break;
  }
}

void Ega::set_plane_byte(int plane, std::uint16_t offset, std::uint8_t value) {
  std::uint32_t& cell = planes_[offset];
  const int shift = 8 * plane;
  cell = (cell & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
  if (offset >= touched_end_) touched_end_ = offset + 1u;
  ++generation_;
}

int Ega::pixel(int x, int y) const {
  const std::uint32_t cell = planes_[static_cast<std::uint32_t>(y * kBytesPerRow + x / 8)];
  const int bit = 7 - (x & 7);
  int colour = 0;
  for (int p = 0; p < kPlanes; ++p) colour |= static_cast<int>((cell >> (8 * p + bit)) & 1) << p;
  return colour;
}

void Ega::set_pixel(int x, int y, int colour) {
  const auto offset = static_cast<std::uint32_t>(y * kBytesPerRow + x / 8);
  const std::uint32_t bit = 0x80u >> (x & 7);
  std::uint32_t& cell = planes_[offset];
  for (int p = 0; p < kPlanes; ++p) {
    const std::uint32_t mask = bit << (8 * p);
    cell = (colour >> p) & 1 ? cell | mask : cell & ~mask;
  }
  if (offset >= touched_end_) touched_end_ = offset + 1u;
  ++generation_;
}

void Ega::xor_pixel(int x, int y, int colour) {
  const auto offset = static_cast<std::uint32_t>(y * kBytesPerRow + x / 8);
  const std::uint32_t bit = 0x80u >> (x & 7);
  std::uint32_t flip = 0;
  for (int p = 0; p < kPlanes; ++p) {
    if ((colour >> p) & 1) flip |= bit << (8 * p);
  }
  planes_[offset] ^= flip;
  if (offset >= touched_end_) touched_end_ = offset + 1u;
  ++generation_;
}

void Ega::set_palette(int index, std::uint8_t value) {
  palette_[index & 15] = value & 0x3F;
  ++generation_;
}

void Ega::reset_for_mode(std::uint8_t mode, bool clear) {
  if (clear && touched_end_ > 0) {
    std::memset(planes_.get(), 0, touched_end_ * sizeof(std::uint32_t));
    touched_end_ = 0;
  }
  mode_ = mode;
  palette_ = kDefaultPalette;
  map_mask_ = 0x0F;
  write_mask_ = kMergeMasks[map_mask_];
  ++generation_;
}

}  // namespace pc
