// The desktop's mouse, fed to the mouse driver in a way that the program can follow.
//
// The program reads x, y and the buttons in separate calls. A press that came together with a
// move could land between two of those reads, and the program would begin its box from a
// corner made of two positions; a move right after a release could split the corner that it
// reads last. So the desktop's motion and buttons are queued and fed in order, each button
// change only once the position has held for a number of polls, and the next move only once
// the change has held as long. Moves alone go straight through, the latest at once.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/mouse_driver.h"

namespace window {

class DesktopMouse {
 public:
  // Polls between a move and a button change, either way: more than a pass of the program's
  // selection loop, which takes five at most. Polls are microseconds apart while input waits.
  static constexpr int kSettlePolls = 16;

  void move(int x, int y) { steps_.push_back({true, x, y, 0}); }
  void set_buttons(std::uint16_t bits) { steps_.push_back({false, 0, 0, bits}); }

  // One poll of the program: feeds the driver what may be fed now. Returns whether it fed.
  bool feed(pc::MouseDriver& mouse);

  [[nodiscard]] bool pending() const { return !steps_.empty(); }

 private:
  struct Step {
    bool is_move;
    int x, y;
    std::uint16_t buttons;
  };
  std::deque<Step> steps_;
  int polls_since_move_ = kSettlePolls;
  int polls_since_buttons_ = kSettlePolls;
};

}  // namespace window
