// The box as the user pulls it, seen from the mouse driver: it begins where the left button
// went down and ends at the pointer. The program's own box is in video memory; this one is
// data, which each front end shows its own way (the window in a status line, the page beside
// its canvas), never drawn into the picture.
#pragma once

#include <cstdint>
#include <string>

#include "core/icon.h"
#include "pc/mouse_driver.h"

namespace screen {

struct BoxState {
  bool shown = false;  // the program shows its cursor: it waits for a box
  bool held = false;   // the left button is down: a box is being pulled
  int x1 = 0, y1 = 0;  // where the button went down; the pointer while it is up
  int x2 = 0, y2 = 0;  // the pointer
  [[nodiscard]] int width() const { return (x2 > x1 ? x2 - x1 : x1 - x2) + 1; }
  [[nodiscard]] int height() const { return (y2 > y1 ? y2 - y1 : y1 - y2) + 1; }
  // The bytes of the image block that the box makes, and whether one block holds them.
  [[nodiscard]] std::uint32_t bytes() const {
    return static_cast<std::uint32_t>(core::icon_block_size(width(), height()));
  }
  [[nodiscard]] bool fits() const { return bytes() <= core::kLargestBlock; }
  friend bool operator==(const BoxState&, const BoxState&) = default;
};

class LiveBox {
 public:
  // Called whenever input may have been delivered.
  void follow(const pc::MouseDriver& mouse);
  [[nodiscard]] const BoxState& state() const { return state_; }

 private:
  BoxState state_;
};

// In words, for a status line: the pointer while the button is up; while it is held, the
// corners, the size in pixels and the icon's size in bytes, and whether one image block holds
// it. Empty while the program shows no cursor.
std::string describe(const BoxState& box);

}  // namespace screen
