// Real-mode far pointers: a 16-bit segment and a 16-bit offset that address the byte at
// segment * 16 + offset in the machine's 1 MiB address space. Adding to a far pointer moves
// only its offset, which wraps at 64 KiB as it does on the real processor.
#pragma once

#include <compare>
#include <cstdint>

#include "pc/hardware.h"

namespace pc {

inline constexpr std::uint32_t kAddressSpace = 0x100000;  // 1 MiB, A20 off
inline constexpr std::uint32_t kAddressMask = kAddressSpace - 1;

class FarRef;

struct FarPtr {
  std::uint16_t seg = 0;
  std::uint16_t off = 0;

  [[nodiscard]] constexpr std::uint32_t linear() const {
    return ((std::uint32_t{seg} << 4) + off) & kAddressMask;
  }
  [[nodiscard]] constexpr bool is_null() const { return seg == 0 && off == 0; }
  explicit constexpr operator bool() const { return !is_null(); }

  // Only the offset moves, modulo 64 KiB.
  friend constexpr FarPtr operator+(FarPtr p, std::uint32_t n) {
    return {p.seg, static_cast<std::uint16_t>(p.off + n)};
  }
  constexpr FarPtr& operator+=(std::uint32_t n) { return *this = *this + n; }

  [[nodiscard]] FarRef operator[](std::uint32_t i) const;
  [[nodiscard]] FarRef operator*() const;

  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

inline constexpr FarPtr kNullFar{};

[[nodiscard]] constexpr FarPtr MK_FP(std::uint16_t seg, std::uint16_t off) { return {seg, off}; }

inline constexpr std::uint32_t kVideoWindow = std::uint32_t{kVideoSegment} << 4;  // 64 KiB

[[nodiscard]] constexpr bool in_video_window(std::uint32_t linear) {
  return linear - kVideoWindow < 0x10000u;
}

namespace detail {
// The running machine's RAM, for the inline path of byte access; null while none runs.
extern std::uint8_t* running_ram;
std::uint8_t peek_slow(std::uint32_t linear);
void poke_slow(std::uint32_t linear, std::uint8_t value);
}  // namespace detail

// Byte access through the running machine's memory map: RAM, or the adapter behind the
// video window. `linear` lies below 1 MiB.
inline std::uint8_t peek(std::uint32_t linear) {
  std::uint8_t* ram = detail::running_ram;
  if (ram != nullptr && !in_video_window(linear)) return ram[linear];
  return detail::peek_slow(linear);
}
inline void poke(std::uint32_t linear, std::uint8_t value) {
  std::uint8_t* ram = detail::running_ram;
  if (ram != nullptr && !in_video_window(linear)) {
    ram[linear] = value;
    return;
  }
  detail::poke_slow(linear, value);
}

// What `p[i]` yields: a byte of machine memory that can be read and assigned.
class FarRef {
 public:
  explicit constexpr FarRef(std::uint32_t linear) : linear_(linear) {}
  FarRef(const FarRef&) = default;
  operator std::uint8_t() const { return peek(linear_); }  // NOLINT(google-explicit-constructor)
  FarRef& operator=(std::uint8_t value) {
    poke(linear_, value);
    return *this;
  }
  FarRef& operator=(const FarRef& other) { return *this = static_cast<std::uint8_t>(other); }

 private:
  std::uint32_t linear_;
};

inline FarRef FarPtr::operator[](std::uint32_t i) const { return FarRef((*this + i).linear()); }
inline FarRef FarPtr::operator*() const { return FarRef(linear()); }

}  // namespace pc
