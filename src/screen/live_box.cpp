/*
 * Keeps the corners of the box being pulled, as the mouse driver reports pointer and button, and
 * puts them into words.
 */
#include "screen/live_box.h"

namespace screen {

void LiveBox::follow(const pc::MouseDriver& mouse) {
  const bool held = (mouse.buttons() & pc::kMouseLeftButton) != 0;
  // state_.held is still the previous call's here, so the call that first sees the button down
  // sets the corner and later ones leave it.
  if (!held || !state_.held) {
    state_.x1 = mouse.x();
    state_.y1 = mouse.y();
  }
  state_.held = held;
  state_.shown = mouse.cursor_visible();
  state_.x2 = mouse.x();
  state_.y2 = mouse.y();
}

std::string describe(const BoxState& box) {
  const auto point = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  if (!box.held) return box.shown ? point(box.x2, box.y2) : "";
  return point(box.x1, box.y1) + " to " + point(box.x2, box.y2) + "  " +
         std::to_string(box.width()) + " x " + std::to_string(box.height()) + " pixels  " +
         std::to_string(box.bytes()) + " bytes, " +
         (box.fits() ? "fits one image block" : "too large for one image block");
}

}  // namespace screen
