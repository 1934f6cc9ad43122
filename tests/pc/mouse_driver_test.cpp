/*
 * Drives the emulated mouse from both of its sides: interrupt 33h with registers, as a DOS program
 * calls it, and move_to and set_buttons, as a front end calls them. Both sides work on one state
 * in the machine: position, limits, button and motion counters, cursor counter and shape. What one
 * side changes is checked through the other where possible. Tests build their own machines, so no
 * state passes between them, and the video mode decides the screen size and whether positions are
 * rounded to text cells.
 */
#include "pc/mouse_driver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/machine.h"

namespace pc {
namespace {

constexpr std::uint8_t kMouse = 0x33;

// The registers are passed by value and handed back as the service left them, so a call and a look
// at its answer fit in one expression. Fields a caller does not name keep their defaults.
CpuRegs call(Machine& m, CpuRegs r) {
  m.interrupt(kMouse, r);
  return r;
}

// The position as function 03h reports it, signed.
std::pair<int, int> position(Machine& m) {
  // The registers are unsigned, so a position of -20 arrives as 0xFFEC and needs the cast to
  // become negative again.
  const CpuRegs r = call(m, {.ax = 0x03});
  return {static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx)};
}

// Gives the register pattern of a negative number, for example 0xFFCE for -50, without a narrowing
// error in the braced initialisers.
std::uint16_t word(int value) { return static_cast<std::uint16_t>(value); }

TEST(MouseDriver, ResetAnswersAndRestoresTheDefaults) {
  // Both reset functions must leave the same state, so every check runs for each of them on a
  // machine of its own.
  const std::uint16_t resets[] = {0x00, 0x21};
  for (const std::uint16_t function : resets) {
    SCOPED_TRACE(function);
    Machine m({.mouse_driver = {.buttons = 3}});
    m.video_bios().set_mode(0x10);
    // Kept as a copy, so the shape set by function 09h below cannot change what the reset is
    // compared with.
    const MouseCursorShape arrow = m.mouse().cursor_shape();
    // Disturb everything that a reset puts back.
    call(m, {.ax = 0x01});
    call(m, {.ax = 0x07, .cx = 100, .dx = 200});
    call(m, {.ax = 0x08, .cx = 50, .dx = 60});
    call(m, {.ax = 0x0F, .cx = 1, .dx = 1});
    call(m, {.ax = 0x10, .cx = 0, .dx = 0, .si = 639, .di = 349});
    call(m, {.ax = 0x1D, .bx = 2});
    m.memory().fill(FarPtr{0x3000, 0}, 0x5A, 64);
    call(m, {.ax = 0x09, .bx = 4, .cx = 4, .dx = 0, .es = 0x3000});
    // One press and one release give both button counters something that the reset has to clear.
    m.mouse().set_buttons(1);
    m.mouse().set_buttons(0);
    m.mouse().move_to(110, 55);

    const CpuRegs answer = call(m, {.ax = function});
    EXPECT_EQ(answer.ax, 0xFFFF);
    EXPECT_EQ(answer.bx, 3);
    EXPECT_FALSE(m.mouse().cursor_visible());
    EXPECT_EQ(m.mouse().cursor_shape(), arrow);
    // The centre of the 640 x 350 screen, not the centre of the limits that were set above.
    EXPECT_EQ(position(m), std::pair(320, 175));
    EXPECT_EQ(call(m, {.ax = 0x05, .bx = 0}).bx, 0);
    EXPECT_EQ(call(m, {.ax = 0x06, .bx = 0}).bx, 0);
    EXPECT_EQ(call(m, {.ax = 0x0B}).cx, 0);
    EXPECT_EQ(call(m, {.ax = 0x1E}).bx, 0);

    m.mouse().move_to(328, 179);  // ratio 8/16 again
    const CpuRegs motion = call(m, {.ax = 0x0B});
    // 8 pixels across at 8 mickeys per 8 pixels give 8, and 4 lines down at 16 mickeys per 8
    // pixels give 8 as well.
    EXPECT_EQ(motion.cx, 8);
    EXPECT_EQ(motion.dx, 8);

    call(m, {.ax = 0x01});  // one show makes it visible: the counter was -1
    EXPECT_TRUE(m.mouse().cursor_visible());

    m.mouse().move_to(-100, -100);  // the limits are the whole screen again
    EXPECT_EQ(position(m), std::pair(0, 0));
    m.mouse().move_to(1000, 1000);
    EXPECT_EQ(position(m), std::pair(639, 349));
  }
}

TEST(MouseDriver, DefaultArrowIsOpaqueWithItsHotSpotAtTheTip) {
  Machine m;
  const MouseCursorShape& shape = m.mouse().cursor_shape();
  EXPECT_EQ(shape.hot_x, 0);
  EXPECT_EQ(shape.hot_y, 0);
  // A clear bit in the screen mask removes the picture under that pixel, and bit 15 is the
  // leftmost pixel of a row.
  EXPECT_EQ(shape.screen_mask[0] & 0x8000, 0) << "the tip covers the hot spot";
  int covered = 0;
  for (std::size_t row = 0; row < 16; ++row) {
    // A pixel both kept and XORed would invert the picture instead of drawing white.
    EXPECT_EQ(shape.screen_mask[row] & shape.cursor_mask[row], 0) << row;
    // Counts the clear bits of the row, which are the pixels the arrow covers.
    covered += 16 - std::popcount(shape.screen_mask[row]);
  }
  EXPECT_GT(covered, 40);
}

TEST(MouseDriver, PositionsAreClampedToTheModesScreen) {
  // Mode 10h reports single pixels up to 639, 349. In text mode 1000, 1000 is first limited to
  // 639, 199 and then rounded down to multiples of 8, giving 632, 192; in the same way 13, 21
  // becomes 8, 16.
  struct Case {
    std::uint8_t mode;
    int x, y;
    std::pair<int, int> reported;
  };
  // Text mode reports whole 8 x 8 cells.
  const Case cases[] = {
      {0x10, 13, 21, {13, 21}},       {0x10, -5, -5, {0, 0}},  {0x10, 639, 349, {639, 349}},
      {0x10, 1000, 1000, {639, 349}}, {0x03, 13, 21, {8, 16}}, {0x03, 1000, 1000, {632, 192}},
      {0x03, -5, -5, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int{c.mode} << std::dec << " " << c.x << "," << c.y);
    // Function 04h and the front end must clamp alike. The interrupt route also shows that its
    // registers are taken as signed: -5 arrives as 0xFFFB and would otherwise end at the far edge.
    for (const bool by_interrupt : {false, true}) {
      Machine m;
      m.video_bios().set_mode(c.mode);
      if (by_interrupt) {
        call(m, {.ax = 0x04, .cx = word(c.x), .dx = word(c.y)});
      } else {
        m.mouse().move_to(c.x, c.y);
      }
      EXPECT_EQ(position(m), c.reported) << (by_interrupt ? "function 04h" : "front end");
    }
  }
}

TEST(MouseDriver, ModeChangeClampsThePositionAndKeepsTheCounter) {
  Machine m;
  m.video_bios().set_mode(0x10);
  call(m, {.ax = 0x01});
  // These narrow limits must not outlive the mode change, which the move to 639 at the end shows.
  call(m, {.ax = 0x07, .cx = 100, .dx = 200});
  m.mouse().move_to(150, 300);
  m.video_bios().set_mode(0x03);
  EXPECT_EQ(position(m), std::pair(144, 192));
  EXPECT_TRUE(m.mouse().cursor_visible());
  m.mouse().move_to(639, 0);  // the limits are the new screen's
  EXPECT_EQ(position(m), std::pair(632, 0));
}

TEST(MouseDriver, LimitsClampAndSwap) {
  Machine m;
  m.video_bios().set_mode(0x10);
  call(m, {.ax = 0x07, .cx = 500, .dx = 100});  // given the wrong way round
  call(m, {.ax = 0x08, .cx = 10, .dx = 20});
  EXPECT_EQ(position(m), std::pair(320, 20)) << "the position is clamped at once";
  m.mouse().move_to(0, 0);
  EXPECT_EQ(position(m), std::pair(100, 10));
  call(m, {.ax = 0x04, .cx = 639, .dx = 349});
  EXPECT_EQ(position(m), std::pair(500, 20));
  call(m, {.ax = 0x08, .cx = word(-50), .dx = word(-20)});
  EXPECT_EQ(position(m), std::pair(500, -20));
}

TEST(MouseDriver, PressAndReleaseCounters) {
  Machine m;
  m.video_bios().set_mode(0x10);
  MouseDriver& mouse = m.mouse();
  mouse.move_to(10, 20);
  mouse.set_buttons(1);
  mouse.move_to(30, 40);
  mouse.set_buttons(0);
  mouse.set_buttons(1);
  mouse.move_to(50, 60);
  // The mask goes from 1 to 3, so only button 1 is newly pressed. Button 0 was already down and
  // keeps 30, 40 as the place of its last press.
  mouse.set_buttons(3);

  struct Query {
    std::uint16_t function, button;
    CpuRegs expected;  // AX, BX, CX, DX
  };
  // The order of the rows matters, because each query clears the count it returns. Reading the
  // presses of button 0 leaves its release count alone, and a button that has had no such event
  // answers with place 0, 0. AX holds the buttons that are down now, whichever button is asked
  // about.
  const Query queries[] = {
      {0x05, 0, {.ax = 3, .bx = 2, .cx = 30, .dx = 40}},
      {0x05, 0, {.ax = 3, .bx = 0, .cx = 30, .dx = 40}},  // counted once; the place stays
      {0x06, 0, {.ax = 3, .bx = 1, .cx = 30, .dx = 40}},
      {0x05, 1, {.ax = 3, .bx = 1, .cx = 50, .dx = 60}},
      {0x06, 1, {.ax = 3, .bx = 0, .cx = 0, .dx = 0}},
      {0x05, 2, {.ax = 3, .bx = 0, .cx = 0, .dx = 0}},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(testing::Message() << "function " << q.function << " button " << q.button);
    const CpuRegs r = call(m, {.ax = q.function, .bx = q.button});
    EXPECT_EQ(r.ax, q.expected.ax);
    EXPECT_EQ(r.bx, q.expected.bx);
    EXPECT_EQ(r.cx, q.expected.cx);
    EXPECT_EQ(r.dx, q.expected.dx);
  }
}

TEST(MouseDriver, MotionCountersAreSignedAndClearedOnRead) {
  Machine m;
  m.mouse().move_to(330, 95);  // from 320,100
  CpuRegs r = call(m, {.ax = 0x0B});
  EXPECT_EQ(static_cast<std::int16_t>(r.cx), 10);
  EXPECT_EQ(static_cast<std::int16_t>(r.dx), -10);  // 16 mickeys per 8 pixels
  r = call(m, {.ax = 0x0B});
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);

  // Sets 16 mickeys per 8 pixels across and 4 down. The 10 pixels back from 330 give -20, measured
  // from the exact position and not from the cell start 328 that text mode reports.
  call(m, {.ax = 0x0F, .cx = 16, .dx = 4});
  m.mouse().move_to(320, 96);
  // Each single line is worth half a mickey. The driver has to carry the fraction from one move to
  // the next, or slow movement would never be counted.
  m.mouse().move_to(320, 97);  // two half mickeys make one
  r = call(m, {.ax = 0x0B});
  EXPECT_EQ(static_cast<std::int16_t>(r.cx), -20);
  EXPECT_EQ(r.dx, 1);
}

TEST(MouseDriver, ShowHideCounterAndExclusionArea) {
  Machine m;
  m.video_bios().set_mode(0x10);
  MouseDriver& mouse = m.mouse();
  // The counter starts at -1 and the cursor shows only at 0. The calls below take it through 0, 0,
  // -1, -2, -1 and 0.
  call(m, {.ax = 0x01});
  call(m, {.ax = 0x01});  // the counter stops at 0
  EXPECT_TRUE(mouse.cursor_visible());
  call(m, {.ax = 0x02});
  EXPECT_FALSE(mouse.cursor_visible());
  call(m, {.ax = 0x02});
  call(m, {.ax = 0x01});
  EXPECT_FALSE(mouse.cursor_visible()) << "two hides need two shows";
  call(m, {.ax = 0x01});
  EXPECT_TRUE(mouse.cursor_visible());

  call(m, {.ax = 0x10, .cx = 300, .dx = 90, .si = 340, .di = 110});
  EXPECT_FALSE(mouse.cursor_visible()) << "320,100 lies inside";
  mouse.move_to(0, 0);
  EXPECT_TRUE(mouse.cursor_visible());
  // The corner itself belongs to the area: its bounds are inclusive.
  mouse.move_to(340, 110);
  EXPECT_FALSE(mouse.cursor_visible());
  // The counter is already at 0 here, so the show has no other effect than to drop the area,
  // without the mouse moving.
  call(m, {.ax = 0x01});
  EXPECT_TRUE(mouse.cursor_visible()) << "a show ends the area";
}

TEST(MouseDriver, GraphicsCursorIsReadFromMemory) {
  Machine m;
  const FarPtr masks{0x3000, 0x0100};
  // Word i gets i as its low byte and 0x80 | i as its high byte, so each of the 32 words is
  // different and a swapped byte or row would show. Word 15 is 0x8F0F; the cursor mask starts at
  // word 16, which is 0x9010.
  for (std::uint8_t i = 0; i < 32; ++i) {
    m.memory().write((masks + 2 * i).linear(), i);  // low byte first
    m.memory().write((masks + 2 * i + 1).linear(), 0x80 | i);
  }
  const std::uint64_t before = m.mouse().generation();
  call(m, {.ax = 0x09, .bx = word(-3), .cx = 5, .dx = masks.off, .es = masks.seg});
  const MouseCursorShape& shape = m.mouse().cursor_shape();
  EXPECT_EQ(shape.hot_x, -3);
  EXPECT_EQ(shape.hot_y, 5);
  EXPECT_EQ(shape.screen_mask[0], 0x8000);
  EXPECT_EQ(shape.screen_mask[15], 0x8F0F);
  EXPECT_EQ(shape.cursor_mask[0], 0x9010);
  EXPECT_EQ(shape.cursor_mask[15], 0x9F1F);
  EXPECT_NE(m.mouse().generation(), before);
}

// The generation changes with the position, shape or visibility of the cursor, so a front end can
// compare two values to learn whether to draw it again. Reading counters or pressing buttons
// leaves it alone. A move counts even while the cursor is hidden, but one to the present position,
// 320, 100, does not.
TEST(MouseDriver, GenerationFollowsWhatAFrontEndShows) {
  struct Case {
    const char* what;
    void (*act)(Machine&);
    bool changes;
  };
  const Case cases[] = {
      {"poll", [](Machine& m) { call(m, {.ax = 0x03}); }, false},
      {"motion counters", [](Machine& m) { call(m, {.ax = 0x0B}); }, false},
      {"buttons", [](Machine& m) { m.mouse().set_buttons(1); }, false},
      {"move", [](Machine& m) { m.mouse().move_to(10, 10); }, true},
      {"move nowhere", [](Machine& m) { m.mouse().move_to(320, 100); }, false},
      {"set position", [](Machine& m) { call(m, {.ax = 0x04, .cx = 8, .dx = 8}); }, true},
      {"show", [](Machine& m) { call(m, {.ax = 0x01}); }, true},
      {"hide a hidden cursor", [](Machine& m) { call(m, {.ax = 0x02}); }, false},
      {"text cursor", [](Machine& m) { call(m, {.ax = 0x0A, .bx = 1, .cx = 0, .dx = 7}); }, true},
  };
  for (const Case& c : cases) {
    Machine m;
    const std::uint64_t before = m.mouse().generation();
    c.act(m);
    EXPECT_EQ(m.mouse().generation() != before, c.changes) << c.what;
  }
}

// Feeds a move and a click on the first mouse wait.
class ClickingFrontEnd : public FrontEnd {
 public:
  Pump pump(Machine& machine, Wait why, bool) override {
    // Counts mouse waits only, as the second operand is not evaluated for other waits. The input
    // is fed on the first one, so a second pump would raise the count without adding another
    // click.
    if (why == Wait::mouse && mouse_waits++ == 0) {
      machine.mouse().move_to(100, 50);
      machine.mouse().set_buttons(1);
      machine.mouse().set_buttons(0);
    }
    return Pump::go_on;
  }
  int mouse_waits = 0;
};

TEST(MouseDriver, QueriesLetTheFrontEndFeedInputFirst) {
  struct Case {
    std::uint16_t function;
    std::uint16_t bx, cx;  // the answer
  };
  // The button is up again when function 03h answers, so BX is 0, while 05h and 06h each count one
  // event. Column 100 is reported as cell start 96, but the motion counter works with the exact
  // distance, -220.
  const Case cases[] = {
      {0x03, 0, 96},  // text mode: whole cells
      {0x05, 1, 96},
      {0x06, 1, 96},
      {0x0B, 0, word(100 - 320)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    Machine m;
    ClickingFrontEnd front_end;
    m.attach(&front_end);
    const CpuRegs r = call(m, {.ax = c.function, .bx = 0});
    // One query gives the front end exactly one turn, and it comes before the answer is made up.
    EXPECT_EQ(front_end.mouse_waits, 1);
    EXPECT_EQ(r.bx, c.bx);
    EXPECT_EQ(r.cx, c.cx);
  }
}

TEST(MouseDriver, SaveAndRestoreRoundTrip) {
  Machine m;
  m.video_bios().set_mode(0x10);
  // The program has to ask for the size and provide the buffer itself, so the test does the same
  // instead of assuming a number.
  const std::uint16_t size = call(m, {.ax = 0x15}).bx;
  ASSERT_GT(size, 0);

  const FarPtr masks{0x3000, 0};
  for (std::uint8_t i = 0; i < 64; ++i) m.memory().write((masks + i).linear(), i);
  call(m, {.ax = 0x09, .bx = 7, .cx = 2, .dx = masks.off, .es = masks.seg});
  call(m, {.ax = 0x07, .cx = 100, .dx = 500});
  call(m, {.ax = 0x08, .cx = 10, .dx = 300});
  call(m, {.ax = 0x04, .cx = 123, .dx = 45});
  call(m, {.ax = 0x01});
  call(m, {.ax = 0x0F, .cx = 3, .dx = 5});
  call(m, {.ax = 0x1A, .bx = 10, .cx = 20, .dx = 30});
  call(m, {.ax = 0x1D, .bx = 2});
  call(m, {.ax = 0x22, .bx = 4});
  const MouseCursorShape shape = m.mouse().cursor_shape();

  const FarPtr buffer{0x2000, 0x0010};
  // Fills one byte more than the state needs. If that byte still holds 0xCC after the save, the
  // driver has kept within the size it named.
  m.memory().fill(buffer, 0xCC, size + 1u);
  call(m, {.ax = 0x16, .dx = buffer.off, .es = buffer.seg});
  EXPECT_EQ(m.memory().read((buffer + size).linear()), 0xCC) << "wrote beyond the state size";

  // Moves the state away from the saved one, so that the restore has something to do. The
  // sensitivity and the value of function 22h are overwritten explicitly rather than left to the
  // reset.
  call(m, {.ax = 0x00});
  call(m, {.ax = 0x1A, .bx = 1, .cx = 1, .dx = 1});
  call(m, {.ax = 0x22, .bx = 0});
  call(m, {.ax = 0x17, .dx = buffer.off, .es = buffer.seg});

  EXPECT_EQ(position(m), std::pair(123, 45));
  EXPECT_TRUE(m.mouse().cursor_visible());
  EXPECT_EQ(m.mouse().cursor_shape(), shape);
  EXPECT_EQ(call(m, {.ax = 0x1E}).bx, 2);
  EXPECT_EQ(call(m, {.ax = 0x23}).bx, 4);
  const CpuRegs sensitivity = call(m, {.ax = 0x1B});
  EXPECT_EQ(sensitivity.bx, 10);
  EXPECT_EQ(sensitivity.cx, 20);
  EXPECT_EQ(sensitivity.dx, 30);

  // Moves 8 pixels each way from 123, 45, so the counters show the restored ratios 3 and 5
  // directly.
  m.mouse().move_to(131, 53);
  const CpuRegs motion = call(m, {.ax = 0x0B});
  EXPECT_EQ(motion.cx, 3);
  EXPECT_EQ(motion.dx, 5);
  // The two far corners bring out the restored limits, 100 to 500 and 10 to 300.
  m.mouse().move_to(0, 0);
  EXPECT_EQ(position(m), std::pair(100, 10));
  m.mouse().move_to(639, 349);
  EXPECT_EQ(position(m), std::pair(500, 300));
}

TEST(MouseDriver, InformationDependsOnTheConfig) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers);
    Machine m({.mouse_driver = {.answers_info = answers,
                                .version_major = 7,
                                .version_minor = 5,
                                .mouse_type = 2,
                                .irq = 12}});
    // Distinct values go in, so a register that the driver leaves alone can be told from one it
    // sets. Version 7.5 comes back as 0x0705, and type 2 with IRQ 12 as 0x020C. A driver set not
    // to answer puts 0xFFFF in AX only.
    const CpuRegs r = call(m, {.ax = 0x24, .bx = 0x1111, .cx = 0x2222, .dx = 0x3333});
    EXPECT_EQ(r.ax, answers ? 0x24 : 0xFFFF);
    EXPECT_EQ(r.bx, answers ? 0x0705 : 0x1111);
    EXPECT_EQ(r.cx, answers ? 0x020C : 0x2222);
    EXPECT_EQ(r.dx, 0x3333);
  }
}

TEST(MouseDriver, RegistersComeBackUnchangedWhenNothingAnswers) {
  Machine without({.mouse = false});
  Machine with;
  // Covers two kinds of silence: a machine with no driver behind the vector, and function numbers
  // that the driver does not serve. Function 00h on the first is how a program finds out that
  // there is no mouse, since AX stays 0 instead of becoming 0xFFFF.
  const std::vector<std::pair<Machine*, std::uint16_t>> cases = {
      {&without, 0x00}, {&without, 0x03}, {&without, 0x24},
      {&with, 0x0D},    {&with, 0x55},    {&with, 0x0133},
  };
  for (const auto& [m, function] : cases) {
    SCOPED_TRACE(function);
    const CpuRegs in{.ax = function, .bx = 1, .cx = 2, .dx = 3, .si = 4, .di = 5, .es = 6};
    const CpuRegs out = call(*m, in);
    EXPECT_EQ(out.ax, in.ax);
    EXPECT_EQ(out.bx, in.bx);
    EXPECT_EQ(out.cx, in.cx);
    EXPECT_EQ(out.dx, in.dx);
    EXPECT_EQ(out.si, in.si);
    EXPECT_EQ(out.di, in.di);
  }
  EXPECT_FALSE(without.vector(kMouseInterrupt)) << "nothing serves interrupt 33h";
  EXPECT_TRUE(with.vector(kMouseInterrupt));
}

}  // namespace
}  // namespace pc
