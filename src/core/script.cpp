/*
 * Turns script text into input events, one to a line, and feeds them to the machine's input queue.
 * The first bad line ends parsing, and its message is returned in place of the whole list. Parsed
 * scripts and the built-in box selection use the same event type, so either can be pushed whole,
 * which also closes the queue.
 */
#include "core/script.h"

#include <sstream>

#include "pc/hardware.h"

namespace core {
namespace {

// A single character has a zero scan code: 'a' gives 0x0061, while enter gives 0x1C0D. Space needs
// a name because the caller splits words at whitespace.
std::variant<std::uint16_t, std::string> parse_key(const std::string& name) {
  if (name.size() == 1) return static_cast<std::uint16_t>(static_cast<unsigned char>(name[0]));
  if (name == "enter") return std::uint16_t{0x1C0D};
  if (name == "esc") return std::uint16_t{0x011B};
  if (name == "space") return std::uint16_t{0x3920};
  return "a key is one character or enter, esc or space, not '" + name + "'";
}

}  // namespace

std::variant<std::vector<ScriptEvent>, std::string> parse_script(const std::string& text) {
  std::vector<ScriptEvent> events;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // Cut before the words are split, so '#' cannot be given as a key; a line left empty is
    // skipped but still counted.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb)) continue;
    const auto fail = [&](const std::string& why) {
      return "line " + std::to_string(number) + ": " + why;
    };
    ScriptEvent event{};
    if (verb == "move") {
      event.kind = ScriptEvent::Kind::move;
      if (!(words >> event.x >> event.y)) return fail("'move' needs X and Y");
    } else if (verb == "down") {
      event.kind = ScriptEvent::Kind::down;
    } else if (verb == "up") {
      event.kind = ScriptEvent::Kind::up;
    } else if (verb == "key") {
      event.kind = ScriptEvent::Kind::key;
      std::string name;
      if (!(words >> name)) return fail("'key' needs a key");
      const auto key = parse_key(name);
      if (const auto* why = std::get_if<std::string>(&key)) return fail(*why);
      event.key = std::get<std::uint16_t>(key);
    } else {
      return fail("unknown event '" + verb + "' (move, down, up, key)");
    }
    std::string extra;
    // Also catches a fraction: "move 1 2.5" reads 1 and 2, then stops here at ".5".
    if (words >> extra) return fail("unexpected '" + extra + "'");
    events.push_back(event);
  }
  return events;
}

std::vector<ScriptEvent> select_script(int x1, int y1, int x2, int y2) {
  // The pointer moves before each button event, so the press falls at (x1, y1) and the release at
  // (x2, y2).
  return {{ScriptEvent::Kind::move, x1, y1},
          {ScriptEvent::Kind::down},
          {ScriptEvent::Kind::move, x2, y2},
          {ScriptEvent::Kind::up}};
}

void push_event(pc::Input& input, const ScriptEvent& event) {
  switch (event.kind) {
    case ScriptEvent::Kind::move:
      input.move(event.x, event.y);
      break;
    case ScriptEvent::Kind::down:
      input.press(pc::kMouseLeftButton);
      break;
    case ScriptEvent::Kind::up:
      input.release(pc::kMouseLeftButton);
      break;
    case ScriptEvent::Kind::key:
      input.key(event.key);
      break;
  }
}

void push_script(pc::Input& input, const std::vector<ScriptEvent>& events) {
  for (const ScriptEvent& event : events) push_event(input, event);
  input.close();
}

}  // namespace core
