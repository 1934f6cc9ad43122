// The BIOS keyboard buffer: keys as words, the character in the low byte and the scan code
// in the high byte.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

class Keyboard {
 public:
  void press(std::uint16_t key) { keys_.push_back(key); }
  [[nodiscard]] bool has_key() const { return pending_.has_value() || !keys_.empty(); }

  // A key as getch reads it: a key without a character (a function or cursor key) comes as
  // 0 and then its scan code.
  int take_char() {
    if (pending_) {
      const int scan = *pending_;
      pending_.reset();
      return scan;
    }
    const std::uint16_t key = keys_.front();
    keys_.pop_front();
    if ((key & 0xFF) == 0) {
      pending_ = key >> 8;
      return 0;
    }
    return key & 0xFF;
  }

 private:
  std::deque<std::uint16_t> keys_;
  std::optional<int> pending_;
};

}  // namespace pc
