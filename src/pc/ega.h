// The EGA adapter: four 64 KiB bit planes behind the A0000h window, the sequencer's Map Mask,
// and the sixteen attribute-controller palette registers.
//
// The planes are stored interleaved, one 32-bit word per address with plane k in bits
// 8k..8k+7, so a processor write is a single masked merge. The store is allocated zeroed and
// lazily, and only the part that has been written is cleared again on a mode set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace pc {

inline constexpr int kPlanes = 4;
inline constexpr std::uint32_t kPlaneBytes = 0x10000;
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kBytesPerRow = kScreenWidth / 8;

inline constexpr std::uint8_t kModeText = 0x03;     // 80 x 25 colour text
inline constexpr std::uint8_t kModeEgaHigh = 0x10;  // 640 x 350, 16 colours

// The palette registers that every mode set loads: the CGA colours, brown as 14h.
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct Rgb {
  std::uint8_t r, g, b;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

// A 6-bit rgbRGB palette value as the monitor shows it: primary bits give two thirds of a
// component, secondary bits one third.
[[nodiscard]] constexpr Rgb palette_rgb(std::uint8_t value) {
  auto level = [value](int primary, int secondary) {
    return static_cast<std::uint8_t>(((value >> primary) & 1) * 0xAA +
                                     ((value >> secondary) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

class Ega {
  // The plane that a Map Mask enables alone, or -1.
  static constexpr int single_plane(std::uint8_t mask) {
    return mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : mask == 8 ? 3 : -1;
  }

 public:
  Ega();

  // Processor access through the A0000h window (offset within the window).
  void write(std::uint16_t offset, std::uint8_t value) {
    std::uint32_t& cell = planes_[offset];
    cell = (cell & ~write_mask_) | (value * 0x01010101u & write_mask_);
    if (offset >= touched_end_) touched_end_ = offset + 1u;
    ++generation_;
  }
  // `count` processor writes at ascending offsets, none past the end of the window.
  // `src` lies in RAM, never in the planes, so the loop may take many bytes at a time.
  void write_block(std::uint16_t offset, const std::uint8_t* __restrict src, std::uint32_t count) {
    std::uint32_t* __restrict cell = planes_.get() + offset;
    const std::uint32_t mask = write_mask_;
    if (const int plane = single_plane(map_mask_); plane >= 0) {
      // A plane writer enables one plane at a time: its byte of each word is all that changes.
      const int shift = 8 * plane;
      for (std::uint32_t i = 0; i < count; ++i) {
        cell[i] = (cell[i] & ~mask) | std::uint32_t{src[i]} << shift;
      }
    } else {
      for (std::uint32_t i = 0; i < count; ++i) {
        cell[i] = (cell[i] & ~mask) | (src[i] * 0x01010101u & mask);
      }
    }
    if (count > 0 && offset + count > touched_end_) touched_end_ = offset + count;
    ++generation_;
  }
  // Read mode 0 with the Read Map Select at its default: plane 0.
  [[nodiscard]] std::uint8_t read(std::uint16_t offset) const {
    return static_cast<std::uint8_t>(planes_[offset]);
  }

  // Sequencer ports 3C4h (index) and 3C5h (data).
  void sequencer_index(std::uint8_t index) { sequencer_index_ = index; }
  void sequencer_data(std::uint8_t value);
  [[nodiscard]] std::uint8_t map_mask() const { return map_mask_; }

  // The store itself, for a front end that shows the screen: one word per address of the
  // window, plane k in bits 8k to 8k+7.
  [[nodiscard]] const std::uint32_t* cells() const { return planes_.get(); }

  // Direct plane access for the graphics library, the front ends and tests.
  [[nodiscard]] std::uint8_t plane_byte(int plane, std::uint16_t offset) const {
    return static_cast<std::uint8_t>(planes_[offset] >> (8 * plane));
  }
  void set_plane_byte(int plane, std::uint16_t offset, std::uint8_t value);
  [[nodiscard]] int pixel(int x, int y) const;  // colour index 0-15 in mode 10h layout
  void set_pixel(int x, int y, int colour);
  void xor_pixel(int x, int y, int colour);

  [[nodiscard]] std::uint8_t palette(int index) const { return palette_[index & 15]; }
  void set_palette(int index, std::uint8_t value);
  [[nodiscard]] const std::array<std::uint8_t, 16>& palette_registers() const { return palette_; }

  // What a mode set does to the adapter: optionally clear the planes, default palette,
  // all planes enabled for writing.
  void reset_for_mode(std::uint8_t mode, bool clear);
  [[nodiscard]] std::uint8_t mode() const { return mode_; }
  // Whether anything was written to the planes since a mode set last cleared them.
  [[nodiscard]] bool written_since_clear() const { return touched_end_ > 0; }

  // Increases on every change that a front end would show.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  struct FreeDeleter {
    void operator()(std::uint32_t* p) const;
  };
  std::unique_ptr<std::uint32_t[], FreeDeleter> planes_;
  std::uint32_t touched_end_ = 0;  // one past the highest address written since the last clear
  std::uint32_t write_mask_ = 0xFFFFFFFFu;
  std::uint8_t map_mask_ = 0x0F;
  std::uint8_t sequencer_index_ = 0;
  std::uint8_t mode_ = kModeText;
  std::array<std::uint8_t, 16> palette_ = kDefaultPalette;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
