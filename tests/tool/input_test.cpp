// The machine's input queue under the program's own selection loop: whatever moves come
// together with a press or a release, the box begins and ends where they happened and leaves
// no trace; a script is played at the same pace, and a key wait takes what comes first.
#include "pc/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "core/script.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "tool/ega/ega.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"
#include "tool/main/selection.h"
#include "tool/mouse/mouse.h"

namespace pc {
namespace {

using Screen = std::vector<std::uint8_t>;

// Pixels are stored row by row, so pixel (x, y) sits at index y * 640 + x and two snapshots are
// equal only if all 224000 pixels match.
Screen snapshot(const pc::Ega& ega) {
  Screen s;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) s.push_back(static_cast<std::uint8_t>(ega.pixel(x, y)));
  }
  return s;
}

// What the desktop does at a poll, queued all at once as a burst of events would come.
struct Burst {
  // Compared with the count of earlier pump calls, so 0 would mean the first pump and 7 the
  // eighth.
  int poll;
  std::function<void(Input&)> events;
};

class Desktop : public pc::FrontEnd {
 public:
  explicit Desktop(std::vector<Burst> bursts) : bursts_(std::move(bursts)) {}
  // Bursts run before the count goes up, on the machine that is pumping. Two bursts with the same
  // number would both run, in list order.
  pc::Pump pump(pc::Machine& machine, pc::Wait, bool) override {
    for (const Burst& b : bursts_) {
      if (b.poll == polls_) b.events(machine.input());
    }
    // The first 100000 calls pass and the next one throws, which turns an endless selection into a
    // failed test instead of a hang.
    if (++polls_ > 100000) throw std::runtime_error("the selection never ended");
    return pc::Pump::go_on;
  }

 private:
  std::vector<Burst> bursts_;
  int polls_ = 0;
};

TEST(Input, MovesThatComeWithAPressOrAReleaseDoNotSplitTheProgramsCorners) {
  struct Case {
    const char* what;
    std::vector<Burst> bursts;
    glyphcut::Selection expected;
  };
  // The press belongs to (100, 50) and the release to (120, 80). The move to (130, 90) is already
  // queued when the release is handled, yet must not become the final corner.
  const auto flick = [](Input& d) {
    d.move(100, 50);
    d.buttons(1);
    d.move(110, 60);
    d.move(120, 80);
    d.buttons(0);
    d.move(130, 90);
  };
  const Case cases[] = {
      {"a flick: everything at once", {{7, flick}}, {100, 50, 120, 80}},
      {"a click",
       {{3,
         [](Input& d) {
           d.move(5, 7);
           d.buttons(1);
           d.buttons(0);
         }}},
       {5, 7, 5, 7}},
      {"pressed while moving, released while moving",
       {{2, [](Input& d) { d.move(300, 200); }},
        {9,
         [](Input& d) {
           // The anchor must be (301, 201): not the (300, 200) of the earlier burst, nor the (302,
           // 203) that follows the press in this one.
           d.move(301, 201);
           d.buttons(1);
           d.move(302, 203);
         }},
        {60,
         [](Input& d) {
           // The final corner lies up and left of the anchor, and the expected result keeps the
           // two in that order, unsorted.
           d.move(10, 20);
           d.buttons(0);
           d.move(0, 0);
         }}},
       {301, 201, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Machine machine;
    const pc::UseMachine use(machine);
    glyphcut::load_program();
    glyphcut::start_graphics();
    // The fixed seed gives the same noise in each run. Over noise, a box pixel left behind shows
    // up as a difference, where a plain background could hide it.
    std::mt19937 random(11);
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) machine.ega()->set_pixel(x, y, static_cast<int>(random() % 16));
    }
    const Screen picture = snapshot(*machine.ega());
    glyphcut::mouse_present();
    glyphcut::mouse_show();
    // In BGI, write mode 1 is XOR: drawing the same line twice brings back the pixels beneath it.
    glyphcut::setwritemode(1);
    Desktop desktop(c.bursts);
    // Attached only after the setup, so poll numbers count from the selection itself. It is
    // detached right after, because the desktop is destroyed before the machine.
    machine.attach(&desktop);
    const glyphcut::Selection s = glyphcut::select_area();
    machine.attach(nullptr);
    EXPECT_EQ(s.anchor_x, c.expected.anchor_x);
    EXPECT_EQ(s.anchor_y, c.expected.anchor_y);
    EXPECT_EQ(s.final_x, c.expected.final_x);
    EXPECT_EQ(s.final_y, c.expected.final_y);
    EXPECT_TRUE(snapshot(*machine.ega()) == picture) << "the box left a trace in the picture";
  }
}

TEST(Input, MovesAloneGoStraightThroughTheLatestAtOnce) {
  pc::Machine machine;
  machine.video_bios().set_mode(0x10);
  Input& input = machine.input();
  EXPECT_FALSE(input.at_mouse_poll(machine.mouse(), machine.keyboard()));
  input.move(1, 1);
  input.move(2, 2);
  input.move(3, 4);
  EXPECT_TRUE(input.at_mouse_poll(machine.mouse(), machine.keyboard()));
  EXPECT_EQ(machine.mouse().x(), 3);
  EXPECT_EQ(machine.mouse().y(), 4);
  EXPECT_TRUE(input.empty());
  input.move(9, 9);
  EXPECT_TRUE(input.at_mouse_poll(machine.mouse(), machine.keyboard())) << "no wait between moves";
  EXPECT_EQ(machine.mouse().x(), 9);
}

// Polls the driver the way a program does: one status call per poll.
CpuRegs poll(Machine& machine) {
  CpuRegs r;
  // Function 3 answers with the buttons in BX, x in CX and y in DX.
  r.ax = 3;
  machine.interrupt(0x33, r);
  return r;
}

TEST(Input, AScriptIsDeliveredFromTheFirstPollEachButtonChangeHeldBetweenMoves) {
  Machine machine;
  machine.video_bios().set_mode(0x10);
  core::push_script(machine.input(), core::select_script(100, 50, 109, 52));
  CpuRegs r = poll(machine);
  EXPECT_EQ(r.cx, 100);
  EXPECT_EQ(r.dx, 50);
  EXPECT_EQ(r.bx, 0);
  // The poll above was the first of the settle time, so the loop makes the remaining kSettlePolls
  // - 1. The press therefore arrives at poll kSettlePolls + 1, the second move at 2 * kSettlePolls
  // + 1 and the release at 3 * kSettlePolls + 1.
  for (int i = 1; i < Input::kSettlePolls; ++i) EXPECT_EQ(poll(machine).bx, 0) << i;
  EXPECT_EQ(poll(machine).bx, 1) << "then the button goes down";
  for (int i = 1; i < Input::kSettlePolls; ++i) EXPECT_EQ(poll(machine).cx, 100);
  r = poll(machine);
  EXPECT_EQ(r.cx, 109);
  EXPECT_EQ(r.dx, 52);
  EXPECT_EQ(r.bx, 1);
  for (int i = 1; i < Input::kSettlePolls; ++i) poll(machine);
  EXPECT_EQ(poll(machine).bx, 0);
  EXPECT_TRUE(machine.input().empty());
}

TEST(Input, AProgramThatPollsAMouseThatWillNotMoveAgainEndsAsInputEnded) {
  Machine machine;
  core::push_script(machine.input(), {{core::ScriptEvent::Kind::move, 5, 5}});
  // The loop has no exit of its own, so the run can end only from inside the interrupt call.
  const Program forever{[] {},
                        [](int, char**) {
                          CpuRegs r;
                          for (;;) {
                            r.ax = 3;
                            Machine::current().interrupt(0x33, r);
                          }
                          return 0;
                        }};
  const RunResult result = machine.run(forever, {});
  EXPECT_EQ(result.ending, Ending::input_ended);
  EXPECT_EQ(machine.mouse().x(), 5);
}

TEST(Input, AKeyWaitTakesTheNextKeyAndWhatComesBeforeIt) {
  Machine machine;
  UseMachine use(machine);
  using Kind = core::ScriptEvent::Kind;
  core::push_script(machine.input(), {{Kind::move, 7, 8}, {Kind::key, 0, 0, 'q'}, {Kind::down}});
  EXPECT_EQ(dos::getch(), 'q');
  EXPECT_EQ(machine.mouse().x(), 7);
  EXPECT_EQ(machine.mouse().buttons(), 0) << "what comes after the key waits";
  // With no key left, the wait still delivers the queued press before it returns.
  EXPECT_EQ(dos::getch(), '\r') << "no key left: returns at once";
  EXPECT_EQ(machine.mouse().buttons(), 1);
}

}  // namespace
}  // namespace pc
