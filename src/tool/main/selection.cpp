#include "tool/main/selection.h"

#include "tool/gfx/graphics.h"
#include "tool/mouse/mouse.h"

namespace glyphcut {

Selection select_area() {
  std::int16_t anchor_x = 0;
  std::int16_t anchor_y = 0;
  std::int16_t corner_x = 0;
  std::int16_t corner_y = 0;
  bool dragged = false;
  while (!dragged) {
    // While the button is up the anchor follows the mouse.
    anchor_x = mouse_x();
    anchor_y = mouse_y();
    corner_x = mouse_x();
    corner_y = mouse_y();
    while (mouse_left_down() != 0) {
      dragged = true;
      if (mouse_x() == corner_x && mouse_y() == corner_y) continue;  // still: no flicker
      // The cursor is hidden while the box changes, so that it never becomes part of the
      // exclusive-or pattern. Drawing the old box again removes it.
      mouse_hide();
      rectangle(anchor_x, anchor_y, corner_x, corner_y);
      corner_x = mouse_x();
      corner_y = mouse_y();
      rectangle(anchor_x, anchor_y, corner_x, corner_y);
      mouse_show();
    }
  }
  mouse_hide();
  rectangle(anchor_x, anchor_y, corner_x, corner_y);  // the capture sees the unmarked picture

  // The corner is where the button was released, not the last box drawn.
  Selection selection{anchor_x, anchor_y, 0, 0};
  selection.final_x = mouse_x();
  selection.final_y = mouse_y();
  return selection;
}

}  // namespace glyphcut
