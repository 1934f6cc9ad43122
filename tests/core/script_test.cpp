/*
 * Checks that a script of mouse and key events becomes the right list, or a message naming the
 * first line that is wrong. parse_script returns one or the other in a variant, so each test
 * checks which it holds before reading it.
 */
#include "core/script.h"

#include <gtest/gtest.h>

#include "pc/dos.h"
#include "pc/machine.h"

namespace core {
namespace {

using Kind = ScriptEvent::Kind;

TEST(Script, ParsesEventsCommentsAndKeys) {
  auto result =
      parse_script("# a drag\nmove 10 20\n  down\nmove 30 40 # corner\n\nup\nkey y\nkey enter\n");
  // The message is read only if the check fails; on success the variant holds no string.
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(result))
      << std::get<std::string>(result);
  // The comment line and the blank line yield no event.
  const std::vector<ScriptEvent> expected = {{Kind::move, 10, 20},   {Kind::down},
                                             {Kind::move, 30, 40},   {Kind::up},
                                             {Kind::key, 0, 0, 'y'}, {Kind::key, 0, 0, 0x1C0D}};
  EXPECT_EQ(std::get<std::vector<ScriptEvent>>(result), expected);
}

TEST(Script, NamesTheFirstBadLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"move 1\n", "line 1: 'move' needs X and Y"},
      {"down\njump\n", "line 2: unknown event 'jump'"},
      {"up now\n", "line 1: unexpected 'now'"},
      {"key\n", "line 1: 'key' needs a key"},
      {"key shift\n", "line 1: a key is one character"},
  };
  for (const auto& [text, says] : cases) {
    const auto result = parse_script(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << text;
    EXPECT_NE(std::get<std::string>(result).find(says), std::string::npos)
        << std::get<std::string>(result);
  }
}

}  // namespace
}  // namespace core
