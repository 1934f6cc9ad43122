/*
 * Samples the mouse driver on each follow and words the result as a window title, which is only as
 * current as the last follow.
 */
#include "window/live_box.h"

#include <cstdlib>

namespace window {

void LiveBox::follow(const pc::MouseDriver& mouse) {
  const bool held = (mouse.buttons() & pc::kMouseLeftButton) != 0;
  // Only the change from up to down sets the anchor; later samples move the other corner.
  if (held && !held_) {
    anchor_x_ = mouse.x();
    anchor_y_ = mouse.y();
  }
  held_ = held;
  shown_ = mouse.cursor_visible();
  x_ = mouse.x();
  y_ = mouse.y();
}

std::string LiveBox::title(const std::string& picture) const {
  std::string text = "GLYPHCUT - " + picture;
  if (!held_ && !shown_) return text;  // no selection under way
  text += " - ";
  const auto point = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
  if (!held_) return text + point(x_, y_);
  // Both end pixels count, and a drag may go either way: x from 17 back to 10 is 8 wide.
  const int w = std::abs(x_ - anchor_x_) + 1;
  const int h = std::abs(y_ - anchor_y_) + 1;
  const std::uint32_t bytes = icon_bytes(w, h);
  text += point(anchor_x_, anchor_y_) + " to " + point(x_, y_) + " - " + std::to_string(w) + " x " +
          std::to_string(h) + " pixels - " + std::to_string(bytes) + " bytes";
  return text +
         (bytes <= kLargestIcon ? ", fits one image block" : ", too large for one image block");
}

}  // namespace window
