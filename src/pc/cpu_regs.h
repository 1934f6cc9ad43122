// The processor registers that a software interrupt reads and returns.
#pragma once

#include <cstdint>

namespace pc {

// Every register starts at zero and carry starts clear, so a caller sets only what its interrupt
// needs. The byte halves are computed from the words on each call and cannot drift from them: with
// ax 1234h, ah() is 12h and al() is 34h.
struct CpuRegs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  std::uint16_t es = 0, ds = 0;
  bool carry = false;

  [[nodiscard]] std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
  [[nodiscard]] std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  [[nodiscard]] std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
  [[nodiscard]] std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  [[nodiscard]] std::uint8_t cl() const { return static_cast<std::uint8_t>(cx & 0xFF); }
  [[nodiscard]] std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  [[nodiscard]] std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
  [[nodiscard]] std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  // Joins two halves into a value for a word register: word(0x12, 0x34) is 0x1234.
  static std::uint16_t word(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high << 8 | low);
  }
};

}  // namespace pc
