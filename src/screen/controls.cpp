/*
 * Turns the desktop's pointer, keys and typed characters into the program's mouse and key input.
 * The pointer and the arrow keys steer one position, x_ and y_, and keyed_ records that the keys
 * moved it last. While key_wait_ is set, keys go to the program as keys and not as mouse actions.
 * start must come before each run.
 */
#include "screen/controls.h"

#include <algorithm>

#include "pc/cp437.h"
#include "pc/hardware.h"

namespace screen {

// Takes over the driver's position, so that the first move is compared with where the mouse really
// is. The loupe and guides stay as they were.
void Controls::start(const pc::MouseDriver& mouse) {
  x_ = mouse.x();
  y_ = mouse.y();
  keyed_ = false;
  desktop_seen_ = false;
  buttons_ = 0;
  key_wait_ = false;
  overlays_.keep_clear = {0, 0, 0, 0};
}

// Clamps before comparing, so pushing against an edge sends nothing.
void Controls::go(pc::Input& input, int x, int y) {
  x = std::clamp(x, 0, pc::kScreenWidth - 1);
  y = std::clamp(y, 0, pc::kScreenHeight - 1);
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  input.move(x, y);
}

// After arrow keys the desktop's pointer is no longer over the mouse, and following it directly
// would make the mouse jump. Only its movement is added: keyed to 100, a desktop move from 300 to
// 303 gives 103.
void Controls::pointer_at(pc::Input& input, int x, int y, bool entered) {
  if (entered || !desktop_seen_ || !keyed_) {
    keyed_ = false;
    go(input, x, y);
  } else {
    go(input, x_ + x - desktop_x_, y_ + y - desktop_y_);
  }
  desktop_x_ = x;
  desktop_y_ = y;
  desktop_seen_ = true;
}

void Controls::button(pc::Input& input, std::uint16_t bit, bool down) {
  const auto buttons = static_cast<std::uint16_t>(down ? buttons_ | bit : buttons_ & ~bit);
  // Repeated reports of the same state send no event.
  if (buttons == buttons_) return;
  buttons_ = buttons;
  input.buttons(buttons_);
}

Outcome Controls::key_down(pc::Input& input, Key key, bool shift, bool repeat, std::uint16_t bios) {
  // Tested before key_wait_, so the overlays can be switched even while the program waits for a
  // key.
  if (key == Key::loupe || key == Key::guides) {
    if (repeat) return Outcome::none;
    (key == Key::loupe ? overlays_.loupe : overlays_.guides) ^= true;
    return Outcome::overlays;
  }
  if (key_wait_) {
    if (bios != 0) input.key(bios);
    return Outcome::none;
  }
  const int step = shift ? 8 : 1;
  switch (key) {
    case Key::left:
      go(input, x_ - step, y_);
      break;
    case Key::right:
      go(input, x_ + step, y_);
      break;
    case Key::up:
      go(input, x_, y_ - step);
      break;
    case Key::down:
      go(input, x_, y_ + step);
      break;
    case Key::space:
      // The desktop's key repeat neither presses nor releases it again.
      if (!repeat) button(input, pc::kMouseLeftButton, true);
      return Outcome::none;
    case Key::escape:
    case Key::backspace: {
      const bool pulling = (buttons_ & pc::kMouseLeftButton) != 0;
      if (pulling) {
        buttons_ = 0;  // the new run begins with nothing held
        return Outcome::abandon;
      }
      return key == Key::escape ? Outcome::leave : Outcome::none;
    }
    case Key::loupe:
    case Key::guides:
    case Key::other:
      if (bios != 0) input.key(bios);
      return Outcome::none;
  }
  // Only the arrow keys get here; all other keys have returned.
  keyed_ = true;
  return Outcome::none;
}

void Controls::key_up(pc::Input& input, Key key) {
  if (key == Key::space && !key_wait_) button(input, pc::kMouseLeftButton, false);
}

void Controls::typed(pc::Input& input, char32_t c) {
  if (c == U'l' || c == U'L' || c == U'g' || c == U'G') return;  // the overlays' keys
  if (!key_wait_ && c == U' ') return;                           // the button
  // A character without a code in the program's character set yields 0 and is dropped.
  if (const std::uint8_t ch = pc::cp437_of(c); ch != 0) input.key(ch);
}

}  // namespace screen
