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
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptEvent>>(result))
      << std::get<std::string>(result);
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

// Polls the driver the way a program does: one status call per poll.
struct Poller {
  pc::Machine& machine;
  pc::CpuRegs poll() {
    pc::CpuRegs r;
    r.ax = 3;
    machine.interrupt(0x33, r);
    return r;
  }
};

TEST(ScriptedInput, AppliesTheFirstEventAtOnceAndHoldsEachOneForSeveralPolls) {
  pc::Machine machine;
  machine.video_bios().set_mode(0x10);
  ScriptedInput input(select_script(100, 50, 109, 52));
  machine.attach(&input);
  Poller p{machine};
  pc::CpuRegs r = p.poll();
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 50);
  EXPECT_EQ(r.bx, 0);
  for (int i = 1; i < ScriptedInput::kPollsPerEvent; ++i) EXPECT_EQ(p.poll().bx, 0) << i;
  EXPECT_EQ(p.poll().bx, 1) << "then the button goes down";
  for (int i = 1; i < ScriptedInput::kPollsPerEvent; ++i) EXPECT_EQ(p.poll().cx, 100);
  r = p.poll();
  EXPECT_EQ(r.cx, 109);
  EXPECT_EQ(r.dx, 52);
  EXPECT_EQ(r.bx, 1);
  for (int i = 1; i < ScriptedInput::kPollsPerEvent; ++i) p.poll();
  EXPECT_EQ(p.poll().bx, 0);
  EXPECT_TRUE(input.finished());
}

TEST(ScriptedInput, ARunWhoseProgramWaitsForAMouseThatWillNotMoveEndsAsInputEnded) {
  pc::Machine machine;
  ScriptedInput input({{Kind::move, 5, 5}});
  machine.attach(&input);
  const pc::Program forever{[] {},
                            [](int, char**) {
                              pc::CpuRegs r;
                              for (;;) {
                                r.ax = 3;
                                pc::Machine::current().interrupt(0x33, r);
                              }
                              return 0;
                            }};
  const pc::RunResult result = machine.run(forever, {});
  EXPECT_EQ(result.ending, pc::Ending::input_ended);
  EXPECT_EQ(machine.mouse().x(), 5);
}

TEST(ScriptedInput, AKeyWaitTakesTheNextKeyAndWhatComesBeforeIt) {
  pc::Machine machine;
  pc::UseMachine use(machine);
  ScriptedInput input({{Kind::move, 7, 8}, {Kind::key, 0, 0, 'q'}, {Kind::down}});
  machine.attach(&input);
  EXPECT_EQ(dos::getch(), 'q');
  EXPECT_EQ(machine.mouse().x(), 7);
  EXPECT_EQ(machine.mouse().buttons(), 0) << "what comes after the key waits";
  EXPECT_EQ(dos::getch(), '\r') << "no key left: returns at once";
  EXPECT_EQ(machine.mouse().buttons(), 1);
}

}  // namespace
}  // namespace core
