/*
 * Hands queued input to the mouse driver and the keyboard in the order it was pushed, so a step
 * that must wait holds back the steps behind it, keys included. A mouse poll obeys two counters of
 * polls since the last delivered move and button change; a key wait ignores them but resets them,
 * so later mouse polls keep their distance from what it delivered.
 */
#include "pc/input.h"

#include "pc/keyboard.h"
#include "pc/mouse_driver.h"

namespace pc {

void Input::buttons(std::uint16_t bits) {
  buttons_ = bits;
  steps_.push_back({Kind::buttons, 0, 0, bits});
}

bool Input::at_mouse_poll(MouseDriver& mouse, Keyboard& keyboard) {
  ++polls_since_move_;
  ++polls_since_buttons_;
  bool delivered = false;
  while (!steps_.empty()) {
    const Step step = steps_.front();
    if (step.kind == Kind::key) {
      keyboard.press(step.value);
      steps_.pop_front();
    } else if (step.kind == Kind::move) {
      if (polls_since_buttons_ < kSettlePolls) break;
      Step latest = step;
      while (!steps_.empty() && steps_.front().kind == Kind::move) {
        latest = steps_.front();
        steps_.pop_front();
      }
      mouse.move_to(latest.x, latest.y);
      polls_since_move_ = 0;
    } else {
      // The button counter keeps a press and its release apart: the release waits for the
      // sixteenth poll after the press.
      if (polls_since_move_ < kSettlePolls || polls_since_buttons_ < kSettlePolls) break;
      mouse.set_buttons(step.value);
      steps_.pop_front();
      polls_since_buttons_ = 0;
    }
    delivered = true;
  }
  return delivered;
}

bool Input::at_key_wait(MouseDriver& mouse, Keyboard& keyboard) {
  bool delivered = false;
  while (!steps_.empty()) {
    const Step step = steps_.front();
    steps_.pop_front();
    delivered = true;
    switch (step.kind) {
      case Kind::move:
        mouse.move_to(step.x, step.y);
        polls_since_move_ = 0;
        break;
      case Kind::buttons:
        mouse.set_buttons(step.value);
        polls_since_buttons_ = 0;
        break;
      case Kind::key:
        keyboard.press(step.value);
        return true;
    }
  }
  return delivered;
}

}  // namespace pc
