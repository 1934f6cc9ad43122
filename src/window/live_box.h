// The box as the user pulls it, seen from the mouse driver, for the window's title: it begins
// where the left button went down and ends at the pointer. The program's own box is in video
// memory; this one is only shown, never drawn.
#pragma once

#include <cstdint>
#include <string>

#include "core/icon.h"
#include "pc/mouse_driver.h"

namespace window {

class LiveBox {
 public:
  // Called whenever input may have been fed.
  void follow(const pc::MouseDriver& mouse);

  // "GLYPHCUT - ROSE.PCX - 200,100" while the cursor is shown and the button is up; while it
  // is held, the corners, the size in pixels and the icon's size in bytes, and whether one
  // image block holds it; the name alone while the program shows no cursor.
  [[nodiscard]] std::string title(const std::string& picture) const;

 private:
  bool held_ = false;
  bool shown_ = false;
  int anchor_x_ = 0, anchor_y_ = 0;
  int x_ = 0, y_ = 0;
};

// The bytes of the image block of a w x h box, and the most that one block holds.
inline std::uint32_t icon_bytes(int w, int h) {
  return static_cast<std::uint32_t>(core::icon_block_size(w, h));
}
inline constexpr std::uint32_t kLargestIcon = core::kLargestBlock;

}  // namespace window
