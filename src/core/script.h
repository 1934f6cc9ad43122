// Scripted input: mouse moves, left-button presses and releases, and keys, pushed into the
// machine's input queue, which delivers them as the program polls. The first event is
// delivered at the first poll, after the program's own reset of the driver.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pc/input.h"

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

// Pushes one event into the machine's input queue.
void push_event(pc::Input& input, const ScriptEvent& event);

// Pushes a whole script and closes the queue: once it is played, the program is told that no
// input will come.
void push_script(pc::Input& input, const std::vector<ScriptEvent>& events);

}  // namespace core
