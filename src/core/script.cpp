#include "core/script.h"

#include <sstream>

#include "pc/machine.h"

namespace core {
namespace {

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
    if (words >> extra) return fail("unexpected '" + extra + "'");
    events.push_back(event);
  }
  return events;
}

std::vector<ScriptEvent> select_script(int x1, int y1, int x2, int y2) {
  return {{ScriptEvent::Kind::move, x1, y1},
          {ScriptEvent::Kind::down},
          {ScriptEvent::Kind::move, x2, y2},
          {ScriptEvent::Kind::up}};
}

void apply_event(pc::Machine& machine, const ScriptEvent& event) {
  pc::MouseDriver& mouse = machine.mouse();
  switch (event.kind) {
    case ScriptEvent::Kind::move:
      mouse.move_to(event.x, event.y);
      break;
    case ScriptEvent::Kind::down:
      mouse.set_buttons(mouse.buttons() | pc::kMouseLeftButton);
      break;
    case ScriptEvent::Kind::up:
      mouse.set_buttons(static_cast<std::uint16_t>(mouse.buttons() & ~pc::kMouseLeftButton));
      break;
    case ScriptEvent::Kind::key:
      machine.keyboard().press(event.key);
      break;
  }
}

pc::Pump ScriptedInput::pump(pc::Machine& machine, pc::Wait why, bool idle) {
  static_cast<void>(idle);  // polls are what time is made of here
  if (why == pc::Wait::key) {
    // A key wait lets time pass until the next key: what comes before it happens too.
    while (next_ < events_.size()) {
      const ScriptEvent& event = events_[next_++];
      apply_event(machine, event);
      polls_since_event_ = 0;
      if (event.kind == ScriptEvent::Kind::key) return pc::Pump::go_on;
    }
    return pc::Pump::no_more_input;
  }
  if (next_ == events_.size()) return pc::Pump::no_more_input;
  if (++polls_since_event_ >= kPollsPerEvent) {
    apply_event(machine, events_[next_++]);
    polls_since_event_ = 0;
  }
  return pc::Pump::go_on;
}

}  // namespace core
