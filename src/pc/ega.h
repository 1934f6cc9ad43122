// The EGA adapter: four 64 KiB bit planes behind the A0000h window, the sequencer's Map
// Mask, the graphics controller with its latches, and the sixteen attribute-controller
// palette registers.
//
// The planes are stored interleaved, one 32-bit word per address with plane k in bits
// 8k..8k+7, so a processor write is a single masked merge. The store is allocated zeroed and
// lazily, and only the part that has been written is cleared again on a mode set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/hardware.h"

namespace pc {

inline constexpr std::uint32_t kPlaneBytes = 0x10000;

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

  // Processor access through the A0000h window (offset within the window). A write goes
  // through the graphics controller; with its registers as a mode set leaves them, the byte
  // lands unchanged in every plane that the Map Mask enables.
  void write(std::uint16_t offset, std::uint8_t value) {
    std::uint32_t& cell = planes_[offset];
    const std::uint32_t data = plain_ ? value * 0x01010101u : controller_data(value);
    cell = (cell & ~write_mask_) | (data & write_mask_);
    if (offset >= touched_end_) touched_end_ = offset + 1u;
    ++generation_;
  }
  // `count` processor writes at ascending offsets, none past the end of the window.
  // `src` lies in RAM, never in the planes, so the loop may take many bytes at a time.
  void write_block(std::uint16_t offset, const std::uint8_t* __restrict src, std::uint32_t count) {
    if (!plain_) {
      for (std::uint32_t i = 0; i < count; ++i)
        write(static_cast<std::uint16_t>(offset + i), src[i]);
      return;
    }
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
  // A processor read loads the latches from all four planes and returns, in read mode 0,
  // the plane that Read Map Select names; in read mode 1, the pixels that match the Color
  // Compare colour in the planes that Color Don't Care keeps.
  std::uint8_t read(std::uint16_t offset) {
    latches_ = planes_[offset];
    return read_mode_ == 0 ? static_cast<std::uint8_t>(latches_ >> (8 * read_map_)) : compare();
  }
  // `count` processor reads at ascending offsets, none past the end of the window.
  void read_block(std::uint16_t offset, std::uint8_t* dst, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) dst[i] = read(static_cast<std::uint16_t>(offset + i));
  }

  // Sequencer ports 3C4h (index) and 3C5h (data).
  void sequencer_index(std::uint8_t index) { sequencer_index_ = index; }
  void sequencer_data(std::uint8_t value);
  [[nodiscard]] std::uint8_t map_mask() const { return map_mask_; }

  // Graphics controller ports 3CEh (index) and 3CFh (data). Its registers are write-only.
  void graphics_index(std::uint8_t index) { graphics_index_ = index; }
  void graphics_data(std::uint8_t value);
  [[nodiscard]] std::uint32_t latches() const { return latches_; }  // plane k in bits 8k..8k+7

  // The store itself, for a front end that shows the screen: one word per address of the
  // window, plane k in bits 8k to 8k+7.
  [[nodiscard]] const std::uint32_t* cells() const { return planes_.get(); }

  // Direct plane access for the BIOS, the front ends and tests; the controller and the
  // latches play no part.
  [[nodiscard]] std::uint8_t plane_byte(int plane, std::uint16_t offset) const {
    return static_cast<std::uint8_t>(planes_[offset] >> (8 * plane));
  }
  void set_plane_byte(int plane, std::uint16_t offset, std::uint8_t value);
  // All four plane bytes at an address at once: plane k's in bits 8k to 8k+7.
  void set_word(std::uint16_t offset, std::uint32_t value);
  [[nodiscard]] std::uint32_t word(std::uint16_t offset) const { return planes_[offset]; }

  // From now on, each word of the store that set_plane_byte or set_word changes (the BIOS's
  // text) is
  // recorded with its old value, so that the screen of this moment can be had back without
  // a copy of it. A glyph's four plane bytes at one address make one record.
  struct Replaced {
    std::uint16_t offset;
    std::uint32_t old;
  };
  void start_journal() {
    journal_.clear();
    journal_.reserve(1024);  // a line of text across the screen, without growing
    journaling_ = true;
  }
  [[nodiscard]] const std::vector<Replaced>& journal() const { return journal_; }
  [[nodiscard]] int pixel(int x, int y) const;  // colour index 0-15 in mode 10h layout
  void set_pixel(int x, int y, int colour);

  [[nodiscard]] std::uint8_t palette(int index) const { return palette_[index & 15]; }
  void set_palette(int index, std::uint8_t value);
  [[nodiscard]] const std::array<std::uint8_t, 16>& palette_registers() const { return palette_; }

  // What a mode set does to the adapter: optionally clear the planes, default palette,
  // all planes enabled for writing, the graphics controller in its default state.
  void reset_for_mode(std::uint8_t mode, bool clear);
  [[nodiscard]] std::uint8_t mode() const { return mode_; }
  // Whether anything was written to the planes since a mode set last cleared them.
  [[nodiscard]] bool written_since_clear() const { return touched_end_ > 0; }

  // Increases on every change that a front end would show.
  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  // The four plane bytes that a write of `value` offers the Map Mask, when the controller is
  // not in its default state.
  [[nodiscard]] std::uint32_t controller_data(std::uint8_t value) const;
  [[nodiscard]] std::uint8_t compare() const;
  void reset_controller();

  struct FreeDeleter {
    void operator()(std::uint32_t* p) const;
  };
  std::unique_ptr<std::uint32_t[], FreeDeleter> planes_;
  std::uint32_t touched_end_ = 0;  // one past the highest address written since the last clear
  std::uint32_t write_mask_ = 0xFFFFFFFFu;
  std::uint8_t map_mask_ = 0x0F;
  std::uint8_t sequencer_index_ = 0;

  // Graphics controller.
  std::uint8_t graphics_index_ = 0;
  std::uint8_t set_reset_ = 0;
  std::uint8_t enable_set_reset_ = 0;
  std::uint8_t color_compare_ = 0;
  std::uint8_t rotate_ = 0;
  std::uint8_t function_ = kFunctionReplace;
  std::uint8_t read_map_ = 0;
  std::uint8_t write_mode_ = kWriteMode0;
  std::uint8_t read_mode_ = 0;
  std::uint8_t color_dont_care_ = 0x0F;
  std::uint8_t bit_mask_ = 0xFF;
  std::uint32_t latches_ = 0;
  bool plain_ = true;  // write mode 0 with nothing that changes the data: the fast path

  std::vector<Replaced> journal_;
  bool journaling_ = false;

  std::uint8_t mode_ = kModeText;
  std::array<std::uint8_t, 16> palette_ = kDefaultPalette;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
