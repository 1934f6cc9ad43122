// Scripted input: mouse moves, left-button presses and releases, and keys, fed to the machine
// while the program polls.
//
// Headless, the program reads the mouse in a tight loop and takes x and y in separate calls,
// so each event is held for a number of polls before the next one: long enough for the
// program to see every state, and short enough to cost nothing. The first event is applied
// at the first poll, after the program's own reset of the driver.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pc/front_end.h"

namespace core {

struct ScriptEvent {
  enum class Kind { move, down, up, key } kind;
  int x = 0;
  int y = 0;
  std::uint16_t key = 0;  // character in the low byte, scan code in the high
  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

// The events of a script file, or a message naming the first bad line.
std::variant<std::vector<ScriptEvent>, std::string> parse_script(const std::string& text);

std::vector<ScriptEvent> select_script(int x1, int y1, int x2, int y2);

// Feeds one event into the machine: the mouse driver or the keyboard buffer.
void apply_event(pc::Machine& machine, const ScriptEvent& event);

class ScriptedInput : public pc::FrontEnd {
 public:
  static constexpr int kPollsPerEvent = 16;

  explicit ScriptedInput(std::vector<ScriptEvent> events) : events_(std::move(events)) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;

  [[nodiscard]] bool finished() const { return next_ == events_.size(); }

 private:
  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  int polls_since_event_ = kPollsPerEvent;  // the first event is due at once
};

}  // namespace core
