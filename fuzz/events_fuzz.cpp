// Any bytes as an events file: the parser either names a line that exists or gives events
// that, written out again, read back the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "core/script.h"

namespace {

using Kind = core::ScriptEvent::Kind;

// A key as a script names it: a single character, or the name of one that a word cannot hold.
std::string key_name(std::uint16_t key) {
  switch (key) {
    case 0x1C0D:
      return "enter";
    case 0x011B:
      return "esc";
    case 0x3920:
      return "space";
    default:
      break;
  }
  check(key <= 0xFF, "a one-character key has no scan code");
  const char ch = static_cast<char>(key);
  check(std::string(" \t\n\v\f\r#").find(ch) == std::string::npos,
        "a one-character key is neither a space nor a comment");
  return std::string(1, ch);
}

std::string script_text(const std::vector<core::ScriptEvent>& events) {
  std::string text;
  for (const core::ScriptEvent& event : events) {
    switch (event.kind) {
      case Kind::move:
        text += "move " + std::to_string(event.x) + ' ' + std::to_string(event.y);
        break;
      case Kind::down:
        text += "down";
        break;
      case Kind::up:
        text += "up";
        break;
      case Kind::key:
        text += "key " + key_name(event.key);
        break;
    }
    text += '\n';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = core::parse_script(text);
  if (const auto* why = std::get_if<std::string>(&parsed)) {
    const long lines = std::count(text.begin(), text.end(), '\n') + 1;
    long line = 0;
    check(std::sscanf(why->c_str(), "line %ld: ", &line) == 1 && line >= 1 && line <= lines,
          "a refusal names a line of the script");
    return 0;
  }
  const auto& events = std::get<std::vector<core::ScriptEvent>>(parsed);
  const auto again = core::parse_script(script_text(events));
  const auto* same = std::get_if<std::vector<core::ScriptEvent>>(&again);
  check(same != nullptr && *same == events, "the events read back as they were written");
  return 0;
}
