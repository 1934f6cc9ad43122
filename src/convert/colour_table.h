// A small map from a 32-bit colour to a byte, for the per-pixel look-ups of decoding and
// converting: a picture holds at most a few hundred colours, and a hash map's allocation and
// indirection cost more than the rest of the work on a busy picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace convert::detail {

class ColourTable {
 public:
  // Holds up to kMost colours; an insert beyond that is refused.
  static constexpr std::size_t kMost = 512;

  [[nodiscard]] std::optional<std::uint8_t> find(std::uint32_t key) const {
    for (std::size_t at = slot(key);; at = (at + 1) & kMask) {
      if (!used_[at]) return std::nullopt;
      if (keys_[at] == key) return values_[at];
    }
  }
  // Keeps the first value of a key. Returns false when the table is full.
  bool insert(std::uint32_t key, std::uint8_t value) {
    std::size_t at = slot(key);
    for (; used_[at]; at = (at + 1) & kMask) {
      if (keys_[at] == key) return true;
    }
    if (count_ == kMost) return false;
    used_[at] = true;
    keys_[at] = key;
    values_[at] = value;
    ++count_;
    return true;
  }

 private:
  static constexpr std::size_t kSlots = 2 * kMost;  // at most half full: short probes
  static constexpr std::size_t kMask = kSlots - 1;
  static std::size_t slot(std::uint32_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B1u) >> 22) & kMask;
  }
  std::array<std::uint32_t, kSlots> keys_{};
  std::array<std::uint8_t, kSlots> values_{};
  std::array<bool, kSlots> used_{};
  std::size_t count_ = 0;
};

}  // namespace convert::detail
