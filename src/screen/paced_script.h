// A script played in a window at a pace a person can follow: a pause to look at the picture
// first, moves that glide to their point, and a pause after each press, release and key, all
// pushed into the machine's input queue. The program sees the same corners as headless, so it
// writes the same icon.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "core/script.h"
#include "pc/machine.h"

namespace screen {

class PacedScript {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstPause{600};
  static constexpr std::chrono::milliseconds kPause{250};
  static constexpr std::chrono::milliseconds kStep{16};  // one frame of a glide

  explicit PacedScript(std::vector<core::ScriptEvent> events) : events_(std::move(events)) {}

  // Pushes into the machine's input what is due at `now`; the clock starts at the first call.
  void play(pc::Machine& machine, Clock::time_point now);

  [[nodiscard]] bool finished() const { return next_ == events_.size() && !gliding_; }
  [[nodiscard]] bool key_left() const;
  // When play has something to do next.
  [[nodiscard]] Clock::time_point next_due() const { return gliding_ ? step_due_ : due_; }

 private:
  std::vector<core::ScriptEvent> events_;
  std::size_t next_ = 0;
  bool started_ = false;
  Clock::time_point due_{};  // of the next event
  bool gliding_ = false;
  int from_x_ = 0, from_y_ = 0;
  int x_ = 0, y_ = 0;  // the pointer, as last pushed
  Clock::time_point glide_start_{}, glide_end_{}, step_due_{};
};

}  // namespace screen
