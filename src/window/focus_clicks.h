// The click that only brings the window back to the front is not a press. Desktops pass that
// click on to the window as well (X11 always), and a box would start under it. A press counts
// as that click while the window, having had the keyboard's focus, has lost it, and for a
// moment after it comes back, since the desktop may tell of the focus first. A window that
// was never told that it has the focus (an X server without a window manager, where the
// focus follows the pointer) takes every click.
#pragma once

#include <cstdint>

namespace window {

class FocusClicks {
 public:
  // Long enough for the desktop's focus and its click to arrive together, short enough for
  // a hand that means to press at once.
  static constexpr std::uint32_t kAfterFocusMs = 200;

  // The window gained or lost the keyboard's focus, at a time in milliseconds.
  void gained(std::uint32_t ms) {
    if (lost_) regained_at_ = ms;
    regained_ = lost_ || regained_;
    lost_ = false;
    focused_ = true;
  }
  void lost() {
    lost_ = lost_ || focused_;
    focused_ = false;
  }

  // Whether a press at `ms` only brings the window to the front.
  [[nodiscard]] bool activates(std::uint32_t ms) const {
    return lost_ || (regained_ && ms - regained_at_ < kAfterFocusMs);
  }
  // Whether the window has lost the focus and waits for it to come back.
  [[nodiscard]] bool unfocused() const { return lost_; }

 private:
  bool focused_ = false;
  bool lost_ = false;      // had the focus and lost it; not back yet
  bool regained_ = false;  // the focus came back at regained_at_
  std::uint32_t regained_at_ = 0;
};

}  // namespace window
