/*
 * Plays script events into a machine's input queue by the clock. play is meant to be called
 * repeatedly with the current time: it pushes what is due, keeps its place in next_, and returns
 * when the next event or glide step lies ahead.
 */
#include "screen/paced_script.h"

#include <algorithm>
#include <cmath>

namespace screen {
namespace {

// A glide takes longer over a longer way, within bounds that keep a demo short.
std::chrono::milliseconds glide_time(int dx, int dy) {
  // Two milliseconds a pixel: 100 pixels take 200, and anything under 75 takes 150.
  const double distance = std::hypot(dx, dy);
  return std::chrono::milliseconds(std::clamp(static_cast<int>(distance * 2.0), 150, 900));
}

}  // namespace

bool PacedScript::key_left() const {
  return std::any_of(
      events_.begin() + static_cast<std::ptrdiff_t>(next_), events_.end(),
      [](const core::ScriptEvent& e) { return e.kind == core::ScriptEvent::Kind::key; });
}

void PacedScript::play(pc::Machine& machine, Clock::time_point now) {
  if (!started_) {
    started_ = true;
    due_ = now + kFirstPause;
    x_ = machine.mouse().x();
    y_ = machine.mouse().y();
  }
  pc::Input& input = machine.input();
  const auto move_to = [&](int x, int y) {
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    input.move(x, y);
  };
  for (;;) {
    if (gliding_) {
      const core::ScriptEvent& move = events_[next_];
      if (now < glide_end_) {
        const double done = std::chrono::duration<double>(now - glide_start_) /
                            std::chrono::duration<double>(glide_end_ - glide_start_);
        move_to(from_x_ + static_cast<int>(std::lround((move.x - from_x_) * done)),
                from_y_ + static_cast<int>(std::lround((move.y - from_y_) * done)));
        // The last step falls on the glide's end, so the point is not reached late.
        step_due_ = std::min(now + kStep, glide_end_);
        return;
      }
      move_to(move.x, move.y);  // exactly on its point
      gliding_ = false;
      ++next_;
      // Counted from the planned end, not from `now`, so a late call does not push back the rest
      // of the script.
      due_ = glide_end_ + kPause;
      continue;
    }
    if (next_ == events_.size() || now < due_) return;
    const core::ScriptEvent& event = events_[next_];
    if (event.kind == core::ScriptEvent::Kind::move) {
      gliding_ = true;
      from_x_ = x_;
      from_y_ = y_;
      // A late call finds the glide already partly done, or over.
      glide_start_ = due_;
      glide_end_ = due_ + glide_time(event.x - from_x_, event.y - from_y_);
      continue;
    }
    core::push_event(input, event);
    ++next_;
    due_ = now + kPause;
  }
}

}  // namespace screen
