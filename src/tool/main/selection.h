// The area selection: the user pulls an exclusive-or box over the picture with the left
// mouse button; the run goes on when the button is released.
#pragma once

#include <cstdint>

namespace glyphcut {

struct Selection {
  std::int16_t anchor_x, anchor_y;  // where the drag began
  std::int16_t final_x, final_y;    // where the button was released
};

Selection select_area();

}  // namespace glyphcut
