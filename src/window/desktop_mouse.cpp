/*
 * Feeds queued steps front to back and stops at the first whose wait is not over, so a blocked
 * step holds back everything behind it.
 */
#include "window/desktop_mouse.h"

namespace window {

bool DesktopMouse::feed(pc::MouseDriver& mouse) {
  ++polls_since_move_;
  ++polls_since_buttons_;
  bool fed = false;
  while (!steps_.empty()) {
    if (steps_.front().is_move) {
      if (polls_since_buttons_ < kSettlePolls) break;
      Step latest = steps_.front();
      while (!steps_.empty() && steps_.front().is_move) {
        latest = steps_.front();
        steps_.pop_front();
      }
      mouse.move_to(latest.x, latest.y);
      polls_since_move_ = 0;
    } else {
      // A button behind a move just fed waits until the 16th poll after it.
      if (polls_since_move_ < kSettlePolls || polls_since_buttons_ < kSettlePolls) break;
      mouse.set_buttons(steps_.front().buttons);
      steps_.pop_front();
      polls_since_buttons_ = 0;
    }
    fed = true;
  }
  return fed;
}

}  // namespace window
