/*
 * Turns port writes into register state and uses that state to shape bytes bound for the four
 * interleaved bit planes. The register handlers keep two derived values current, the Map Mask's
 * word-wide merge mask and the fast-path flag, and the inline writes in the header rely on both.
 * When the flag is off, a write's data is built here from the byte and the latches, which hold
 * whatever the last processor read loaded. Direct plane, word and pixel access bypasses that logic
 * but still advances the touched range and the generation counter.
 */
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
      // Mask 5 enables planes 0 and 2 and gives 0x00FF00FF.
      if (m & (1u << p)) masks[m] |= 0xFFu << (8 * p);
    }
  }
  return masks;
}();

// Data Rotate: bits 0-2 the count, bits 3-4 the function.
constexpr std::uint8_t kRotateCount = 0x07;
constexpr std::uint8_t kFunctionBits = 0x18;

}  // namespace

void Ega::FreeDeleter::operator()(std::uint32_t* p) const { std::free(p); }

// The store comes from calloc, so its deleter must be free, not delete[].
Ega::Ega() : planes_(static_cast<std::uint32_t*>(std::calloc(kPlaneBytes, sizeof(std::uint32_t)))) {
  if (!planes_) throw std::bad_alloc();
}

void Ega::sequencer_data(std::uint8_t value) {
  switch (sequencer_index_) {
    case kMapMaskRegister:
      map_mask_ = value & 0x0F;
      write_mask_ = kMergeMasks[map_mask_];
      break;
    default:  // reset, clocking, character map, memory mode: not modelled
      break;
  }
}

void Ega::graphics_data(std::uint8_t value) {
  switch (graphics_index_) {
    case kSetResetRegister:
      set_reset_ = value & 0x0F;
      break;
    case kEnableSetResetRegister:
      enable_set_reset_ = value & 0x0F;
      break;
    case kColorCompareRegister:
      color_compare_ = value & 0x0F;
      break;
    case kDataRotateRegister:
      rotate_ = value & kRotateCount;
      function_ = value & kFunctionBits;
      break;
    case kReadMapRegister:
      read_map_ = value & 0x03;
      break;
    case kModeRegister:
      write_mode_ = value & 0x03;
      read_mode_ = (value & kReadMode1) != 0 ? 1 : 0;
      break;
    case kColorDontCareRegister:
      color_dont_care_ = value & 0x0F;
      break;
    case kBitMaskRegister:
      bit_mask_ = value;
      break;
    default:  // miscellaneous: the memory map is fixed at A0000h here
      break;
  }
  // Recomputed after each data write, since one register can end the fast path or restore it. The
  // set/reset colour needs no test: with no plane enabled for it, it has no effect.
  plain_ = write_mode_ == kWriteMode0 && rotate_ == 0 && function_ == kFunctionReplace &&
           enable_set_reset_ == 0 && bit_mask_ == 0xFF;
}

std::uint32_t Ega::controller_data(std::uint8_t value) const {
  std::uint32_t data = 0;
  switch (write_mode_) {
    case kWriteMode1:  // the latches as they are: function and bit mask play no part
      return latches_;
    case kWriteMode2:
      // The low four bits become solid planes, so 5 gives 0x00FF00FF; the function and bit mask
      // below still apply.
      data = kMergeMasks[value & 0x0F];
      break;
    default: {  // write mode 0 (the EGA has no write mode 3)
      // Rotates right: 0x81 with count 1 gives 0xC0. At count 0 both shifts are 0 and the byte
      // stands.
      const auto rotated =
          static_cast<std::uint8_t>(value >> rotate_ | value << ((8 - rotate_) & 7));
      const std::uint32_t from_set_reset = kMergeMasks[enable_set_reset_];
      data = (rotated * 0x01010101u & ~from_set_reset) | (kMergeMasks[set_reset_] & from_set_reset);
      break;
    }
  }
  switch (function_) {
    case kFunctionAnd:
      data &= latches_;
      break;
    case kFunctionOr:
      data |= latches_;
      break;
    case kFunctionXor:
      data ^= latches_;
      break;
    default:
      break;
  }
  // Bits masked off come from the latches, not from the target address, so keeping a cell's old
  // bits takes a read of that address first.
  const std::uint32_t bits = bit_mask_ * 0x01010101u;
  return (data & bits) | (latches_ & ~bits);
}

// Collects mismatches plane by plane, then inverts them, so a result bit is 1 where every kept
// plane agrees. With no plane kept, nothing can differ and the result is 0xFF.
std::uint8_t Ega::compare() const {
  std::uint8_t differ = 0;
  for (int p = 0; p < kPlanes; ++p) {
    if ((color_dont_care_ >> p & 1) == 0) continue;
    const auto plane = static_cast<std::uint8_t>(latches_ >> (8 * p));
    differ |= (color_compare_ >> p & 1) != 0 ? static_cast<std::uint8_t>(~plane) : plane;
  }
  return static_cast<std::uint8_t>(~differ);
}

void Ega::reset_controller() {
  set_reset_ = enable_set_reset_ = color_compare_ = rotate_ = read_map_ = 0;
  function_ = kFunctionReplace;
  write_mode_ = kWriteMode0;
  read_mode_ = 0;
  color_dont_care_ = 0x0F;
  bit_mask_ = 0xFF;
  plain_ = true;
}

void Ega::set_word(std::uint16_t offset, std::uint32_t value) {
  std::uint32_t& cell = planes_[offset];
  if (journaling_) journal_.push_back({offset, cell});
  cell = value;
  if (offset >= touched_end_) touched_end_ = offset + 1u;
  ++generation_;
}

void Ega::set_plane_byte(int plane, std::uint16_t offset, std::uint8_t value) {
  std::uint32_t& cell = planes_[offset];
  const int shift = 8 * plane;
  // Only a run of writes to one offset shares a record. An offset revisited later gets another, so
  // undoing must go from newest to oldest to end at the first value.
  if (journaling_ && (journal_.empty() || journal_.back().offset != offset)) {
    journal_.push_back({offset, cell});
  }
  cell = (cell & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
  if (offset >= touched_end_) touched_end_ = offset + 1u;
  ++generation_;
}

int Ega::pixel(int x, int y) const {
  const std::uint32_t cell = planes_[static_cast<std::uint32_t>(y * kBytesPerRow + x / 8)];
  // Pixel (10, 2) lies in word 2 * 80 + 1 = 161, at bit 5 of each plane byte.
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

void Ega::set_palette(int index, std::uint8_t value) {
  palette_[index & 15] = value & 0x3F;
  ++generation_;
}

void Ega::reset_for_mode(std::uint8_t mode, bool clear) {
  // Clearing stops at the touched end, so every writer must advance it or old pixels would
  // survive. Without a clear it is kept, and a later clear still covers them.
  if (clear && touched_end_ > 0) {
    std::memset(planes_.get(), 0, touched_end_ * sizeof(std::uint32_t));
    touched_end_ = 0;
  }
  mode_ = mode;
  journaling_ = false;
  palette_ = kDefaultPalette;
  map_mask_ = 0x0F;
  write_mask_ = kMergeMasks[map_mask_];
  reset_controller();
  ++generation_;
}

}  // namespace pc
