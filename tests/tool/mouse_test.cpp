/*
 * Checks the mouse routines from two sides: what they return or leave in their globals, and which
 * INT 33h calls reach the driver. The fixture makes a machine current, records its interrupts and
 * reloads the mouse data, because those globals outlive any one machine. Tests then count calls by
 * function number, often against a count taken earlier, to show when cached flags or limits make a
 * routine skip the driver. Where exact register values matter, a test puts its own handler on the
 * vector in place of the driver.
 */
#include "tool/mouse/mouse.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/interrupt_recorder.h"
#include "pc/machine.h"

namespace glyphcut {
namespace {

constexpr std::uint8_t kMouse = 0x33;

class MouseServices : public testing::Test {
 protected:
  // Runs after the members below are built, so a machine is already current when the data is
  // loaded.
  MouseServices() { mouse_load_data(); }

  // The calls of a function of the mouse driver, and of all of them.
  std::uint32_t sent(std::uint16_t function) const { return log.count(kMouse, function); }
  std::uint32_t sent() const { return log.count(kMouse); }

  // The order of these three matters: the other two are built from the machine, and are destroyed
  // before it.
  pc::Machine m;
  pc::UseMachine use{m};
  pc::InterruptRecorder log{m};
};

// The result tells whether the state changed: 1 for the call that reaches the driver, 0 for the
// repeat that is dropped. INT 33h drivers commonly count hides against shows, so an unmatched
// repeat could leave the cursor in the wrong state.
TEST_F(MouseServices, ShowAndHideSendOnlyChanges) {
  EXPECT_EQ(mouse_show(), 1);
  EXPECT_EQ(mouse_show(), 0);
  EXPECT_EQ(sent(1), 1u);
  EXPECT_TRUE(m.mouse().cursor_visible());
  EXPECT_EQ(mouse_hide(), 1);
  EXPECT_EQ(mouse_hide(), 0);
  EXPECT_EQ(sent(2), 1u);
  EXPECT_FALSE(m.mouse().cursor_visible());
}

TEST_F(MouseServices, HideBeforeAnyShowSendsNothing) {
  EXPECT_EQ(mouse_hide(), 0);
  EXPECT_EQ(sent(), 0u);
}

TEST_F(MouseServices, DisabledShowDoesNothingButHideStillHides) {
  ASSERT_EQ(mouse_show(), 1);
  // The flag blocks only showing. Hiding still depends on mouse_shown, which is 1 here, so a
  // cursor that was visible when the mouse was disabled can still be taken off the screen.
  mouse_enabled = 0;
  EXPECT_EQ(mouse_hide(), 1);
  EXPECT_EQ(sent(2), 1u);
  EXPECT_EQ(mouse_show(), 0);
  EXPECT_EQ(sent(1), 1u);
  EXPECT_EQ(mouse_shown, 0);
}

// Two flags are kept. The on and off pair checks and sets mouse_driver_shown, while mouse_shown,
// the state behind mouse_show and mouse_hide, stays 0 throughout.
TEST_F(MouseServices, CursorOnTwiceSendsOneShowAndLeavesTheLogicalState) {
  mouse_cursor_on();
  mouse_cursor_on();
  EXPECT_EQ(sent(1), 1u);
  EXPECT_EQ(mouse_driver_shown, 1);
  EXPECT_EQ(mouse_shown, 0);
  mouse_cursor_off();
  mouse_cursor_off();
  EXPECT_EQ(sent(2), 1u);
  EXPECT_EQ(mouse_driver_shown, 0);
}

TEST_F(MouseServices, VisibilityByFlag) {
  // Any nonzero flag means show, and the stored state is 1 rather than the 5 passed in.
  EXPECT_EQ(mouse_set_visible(5), 1);
  EXPECT_EQ(mouse_visible(), 1);
  EXPECT_EQ(mouse_set_visible(0), 1);
  EXPECT_EQ(mouse_visible(), 0);
  EXPECT_EQ(sent(1), 1u);
  EXPECT_EQ(sent(2), 1u);
}

TEST_F(MouseServices, WindowIsSentOnlyWhenItChanges) {
  mouse_set_window(0, 0, 639, 349);
  // The horizontal range, function 7, goes out before the vertical one, function 8.
  const std::vector<pc::InterruptCall> x_then_y = {{kMouse, 7}, {kMouse, 8}};
  EXPECT_EQ(log.calls(), x_then_y);
  mouse_set_window(0, 0, 639, 349);
  EXPECT_EQ(log.calls().size(), 2u);
  // Only the bottom edge differs, 300 against 349, so function 8 is sent again and function 7 is
  // not. That makes three calls in all, and reading the window back adds none because it comes
  // from the cache.
  mouse_set_window(0, 0, 639, 300);
  EXPECT_EQ(sent(7), 1u);
  EXPECT_EQ(sent(8), 2u);

  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  mouse_get_window(&left, &top, &right, &bottom);
  EXPECT_EQ((std::array{left, top, right, bottom}), (std::array<std::int16_t, 4>{0, 0, 639, 300}));
  EXPECT_EQ(sent(), 3u);
}

TEST_F(MouseServices, InitialCacheHoldsMinusOne) {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  mouse_get_window(&left, &top, &right, &bottom);
  EXPECT_EQ((std::array{left, top, right, bottom}), (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
  // The cache starts at -1, so a first request for exactly -1 to -1 looks unchanged and is
  // dropped. A real window that starts at 0 differs from it and is sent.
  mouse_set_x_range(-1, -1);
  mouse_set_y_range(-1, -1);
  EXPECT_EQ(sent(), 0u);
  // The minimum matches the cache but the maximum does not, and a call is skipped only when both
  // match.
  mouse_set_x_range(-1, 0);  // one value equal is not enough
  EXPECT_EQ(sent(7), 1u);
}

// A way to reset the driver, so that the tests below hold for both the dedicated routine and the
// general call with function 21h.
struct Reset {
  const char* name;
  void (*run)();
};
const Reset kResets[] = {
    {"mouse_reset", [] { mouse_reset(); }},
    {"mouse_call(0x21)", [] { mouse_call(0x21); }},
};

TEST_F(MouseServices, ResetKeepsTheCachedLimits) {
  for (const Reset& reset : kResets) {
    SCOPED_TRACE(reset.name);
    // Without this the second pass would start with the limits that the first one cached.
    mouse_load_data();
    mouse_set_window(10, 20, 300, 200);
    const std::uint32_t before = sent();
    reset.run();
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
    mouse_get_window(&left, &top, &right, &bottom);
    EXPECT_EQ((std::array{left, top, right, bottom}),
              (std::array<std::int16_t, 4>{10, 20, 300, 200}));
    // The window equals the cached one, so nothing is sent and the total grows by the reset alone.
    // A caller that wants limits sent again after a reset must first change the cache, for
    // instance with mouse_load_data.
    mouse_set_window(10, 20, 300, 200);
    EXPECT_EQ(sent(), before + 1) << "only the reset itself";
  }
}

TEST_F(MouseServices, ResetKeepsTheVisibilityFlags) {
  for (const Reset& reset : kResets) {
    SCOPED_TRACE(reset.name);
    // Clears the flags left at 1 by the previous pass; otherwise mouse_show would send nothing and
    // the driver's cursor would stay hidden from the start.
    mouse_load_data();
    mouse_show();
    const std::uint32_t shows = sent(1);
    reset.run();
    EXPECT_EQ(mouse_shown, 1);
    EXPECT_EQ(mouse_driver_shown, 1);
    EXPECT_FALSE(m.mouse().cursor_visible()) << "the driver hid it";
    // The flags still say shown although the driver's cursor is hidden, so this show counts as a
    // repeat and sends nothing.
    EXPECT_EQ(mouse_show(), 0);
    EXPECT_EQ(sent(1), shows);
  }
}

// A result of 0 covers both a missing driver and one that answers but reports no buttons, so
// callers cannot tell the two apart by it.
TEST(MousePresence, ButtonCountOrZero) {
  struct Case {
    const char* what;
    pc::MachineConfig config;
    std::int16_t expected;
  };
  const Case cases[] = {
      {"two buttons", {}, 2},
      {"three buttons", {.mouse_driver = {.buttons = 3}}, 3},
      {"answers FFFFh with no buttons", {.mouse_driver = {.buttons = 0}}, 0},
      {"no driver", {.mouse = false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Machine m(c.config);
    const pc::UseMachine use(m);
    mouse_load_data();
    EXPECT_EQ(mouse_reset(), c.expected);
    EXPECT_EQ(mouse_present(), c.expected);
    EXPECT_EQ(mouse_shown, 0);
    EXPECT_EQ(mouse_min_x, -1);
  }
}

TEST_F(MouseServices, ButtonsAreBitsZeroAndOne) {
  struct Case {
    std::uint16_t bits;
    std::int16_t left, right;
  };
  const Case cases[] = {
      {0x0000, 0, 0}, {0x0001, 1, 0}, {0x0002, 0, 1}, {0x0003, 1, 1},
      {0x0004, 0, 0}, {0x0007, 1, 1}, {0xFFFC, 0, 0}, {0x8003, 1, 1},
  };
  std::uint16_t bits = 0;
  // The handler reads the variable at the time of each call, so the loop changes the answer
  // without setting the vector again.
  m.set_vector(kMouse, [&](pc::CpuRegs& r) { r.bx = bits; });
  // Each result is 0 or 1, never the raw mask: 0002h gives 1 for the right button. Other bits are
  // ignored, so 0004h and FFFCh give 0 for both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    bits = c.bits;
    EXPECT_EQ(mouse_left_down(), c.left);
    EXPECT_EQ(mouse_right_down(), c.right);
  }
}

TEST_F(MouseServices, PositionInTheGraphicsModeTakesOneCallPerCoordinate) {
  mouse_reset();
  m.video_bios().set_mode(0x10);
  const std::uint32_t before = sent(3);
  m.mouse().move_to(639, 349);
  EXPECT_EQ(mouse_x(), 639);
  EXPECT_EQ(mouse_y(), 349);
  // The machine's mouse stops at the screen edge, so -1 reads back as 0.
  m.mouse().move_to(-1, -1);
  EXPECT_EQ(mouse_x(), 0);
  EXPECT_EQ(mouse_y(), 0);
  // Two x reads and two y reads make four calls. A pair read this way can mix two positions if the
  // mouse moves in between, while mouse_status gets both coordinates from one call.
  EXPECT_EQ(sent(3), before + 4);
}

TEST(MouseInfo, FailureLeavesTheOutParameters) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers);
    pc::Machine machine({.mouse_driver = {.answers_info = answers,
                                          .version_major = 9,
                                          .version_minor = 0xF1,
                                          .mouse_type = 2,
                                          .irq = 0xFF}});
    const pc::UseMachine use_it(machine);
    const pc::InterruptRecorder calls(machine);
    using Words = std::array<std::int16_t, 4>;
    // No answer set up here gives -7, so a write to any of the four on failure would show.
    Words out = {-7, -7, -7, -7};
    EXPECT_EQ(mouse_info(&out[0], &out[1], &out[2], &out[3]), answers ? 1 : 0);
    // Bytes widen with zeros: F1h and FFh stay positive.
    const Words expected = answers ? Words{9, 0xF1, 2, 0xFF} : Words{-7, -7, -7, -7};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(calls.count(kMouse, 0x24), 1u);
  }
}

TEST_F(MouseServices, LoadDataRestoresEveryGlobal) {
  // 99 is the starting value of none of these, so a global that the reload misses keeps it and
  // fails below.
  for (std::int16_t* g :
       {&mouse_shown, &mouse_enabled, &mouse_driver_shown, &mouse_press_count, &mouse_press_x,
        &mouse_press_y, &mouse_release_count, &mouse_release_x, &mouse_release_y, &mouse_min_x,
        &mouse_min_y, &mouse_max_x, &mouse_max_y}) {
    *g = 99;
  }
  mouse_load_data();
  EXPECT_EQ(mouse_shown, 0);
  EXPECT_EQ(mouse_enabled, 1);
  EXPECT_EQ(mouse_driver_shown, 0);
  EXPECT_EQ((std::array{mouse_press_count, mouse_press_x, mouse_press_y, mouse_release_count,
                        mouse_release_x, mouse_release_y}),
            (std::array<std::int16_t, 6>{}));
  EXPECT_EQ((std::array{mouse_min_x, mouse_min_y, mouse_max_x, mouse_max_y}),
            (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
}

// The driver's answer in every plain case: AX 8001h (negative as a word), BH 5, BL 6, CH 7,
// CL 8, DX -10.
constexpr pc::CpuRegs kAnswer{.ax = 0x8001, .bx = 0x0506, .cx = 0x0708, .dx = 0xFFF6};

// One row of the register table. All eight registers are compared, so those not named in the
// loaded set must reach the driver with their default value; a stray value in an unused register
// fails the row.
struct PlainCase {
  const char* routine;
  // Calls the routine; gives back its result and then its out-parameters or the globals that
  // it writes, in the table's order.
  std::function<std::vector<int>()> call;
  pc::CpuRegs loaded;  // what the driver must see: AX BX CX DX SI DI ES DS
  std::vector<int> taken;
  pc::CpuRegs answer = kAnswer;
};

std::array<std::uint16_t, 8> registers(const pc::CpuRegs& r) {
  return {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.es, r.ds};
}

// Results follow from the answer's bits. AX 8001h read as a signed word is -32767, and since it is
// not FFFFh, mouse_reset gives 0 instead of the count in BX. BL is 6, binary 110, so the left
// button is up and the right one down. Negative arguments travel as words: -2 is loaded as FFFEh
// and -20 as FFECh.
TEST_F(MouseServices, PlainRoutinesLoadAndTakeBackTheirRegisters) {
  // The two halves differ, so a routine that swapped them would be caught: the offset belongs in
  // DX and the segment in ES.
  constexpr std::uint16_t kSeg = 0x1234;
  constexpr std::uint16_t kOff = 0x5678;
  const FarPtr far = MK_FP(kSeg, kOff);
  // Shared out-parameters for the lambdas below. A braced list is evaluated left to right, so in
  // V{mouse_status(&a, &b), a, b} the call has filled both before they are read; the result must
  // stay first.
  std::int16_t a = 0, b = 0, c = 0, d = 0;
  using V = std::vector<int>;
  // clang-format off
  const PlainCase cases[] = {
      {"mouse_reset", [] { return V{mouse_reset()}; }, {.ax = 0x00}, {0}},
      {"mouse_reset FFFFh", [] { return V{mouse_reset()}; }, {.ax = 0x00}, {0x0506},
       {.ax = 0xFFFF, .bx = 0x0506}},
      {"mouse_present", [] { return V{mouse_present()}; }, {.ax = 0x00}, {3},
       {.ax = 0xFFFF, .bx = 3}},
      {"mouse_cursor_on", [] { mouse_cursor_on(); return V{mouse_driver_shown}; },
       {.ax = 0x01}, {1}},
      {"mouse_cursor_off",
       [] { mouse_driver_shown = 1; mouse_cursor_off(); return V{mouse_driver_shown}; },
       {.ax = 0x02}, {0}},
      {"mouse_status", [&] { return V{mouse_status(&a, &b), a, b}; },
       {.ax = 0x03}, {0x0506, 0x0708, -10}},
      {"mouse_read", [&] { return V{mouse_read(&a, &b), a, b}; },
       {.ax = 0x03}, {0x0506, 0x0708, -10}},
      {"mouse_x", [] { return V{mouse_x()}; }, {.ax = 0x03}, {0x0708}},
      {"mouse_y", [] { return V{mouse_y()}; }, {.ax = 0x03}, {-10}},
      {"mouse_left_down", [] { return V{mouse_left_down()}; }, {.ax = 0x03}, {0}},
      {"mouse_right_down", [] { return V{mouse_right_down()}; }, {.ax = 0x03}, {1}},
      {"mouse_set_position", [] { mouse_set_position(-2, 300); return V{}; },
       {.ax = 0x04, .cx = 0xFFFE, .dx = 300}, {}},
      {"mouse_move_to", [] { mouse_move_to(-2, 300); return V{}; },
       {.ax = 0x04, .cx = 0xFFFE, .dx = 300}, {}},
      {"mouse_press_info",
       [] { return V{mouse_press_info(1), mouse_press_count, mouse_press_x, mouse_press_y}; },
       {.ax = 0x05, .bx = 1}, {-32767, 0x0506, 0x0708, -10}},
      {"mouse_release_info",
       [] { return V{mouse_release_info(2), mouse_release_count, mouse_release_x,
                     mouse_release_y}; },
       {.ax = 0x06, .bx = 2}, {-32767, 0x0506, 0x0708, -10}},
      {"mouse_set_x_range", [] { mouse_set_x_range(10, -20); return V{mouse_min_x, mouse_max_x}; },
       {.ax = 0x07, .cx = 10, .dx = 0xFFEC}, {10, -20}},
      {"mouse_set_y_range", [] { mouse_set_y_range(5, 6); return V{mouse_min_y, mouse_max_y}; },
       {.ax = 0x08, .cx = 5, .dx = 6}, {5, 6}},
      {"mouse_graphics_cursor", [&] { mouse_graphics_cursor(-1, 7, far); return V{}; },
       {.ax = 0x09, .bx = 0xFFFF, .cx = 7, .dx = kOff, .es = kSeg}, {}},
      {"mouse_hardware_text_cursor", [] { mouse_hardware_text_cursor(6, 7); return V{}; },
       {.ax = 0x0A, .bx = 1, .cx = 6, .dx = 7}, {}},
      {"mouse_software_text_cursor",
       [] { mouse_software_text_cursor(0x77FF, 0x7700); return V{}; },
       {.ax = 0x0A, .bx = 0, .cx = 0x77FF, .dx = 0x7700}, {}},
      {"mouse_motion", [&] { mouse_motion(&a, &b); return V{a, b}; },
       {.ax = 0x0B}, {0x0708, -10}},
      {"mouse_set_handler", [&] { mouse_set_handler(0x1F, far); return V{}; },
       {.ax = 0x0C, .cx = 0x1F, .dx = kOff, .es = kSeg}, {}},
      {"mouse_set_ratio", [] { mouse_set_ratio(8, 16); return V{}; },
       {.ax = 0x0F, .cx = 8, .dx = 16}, {}},
      {"mouse_exclude_area", [] { mouse_exclude_area(1, 2, 3, 4); return V{}; },
       {.ax = 0x10, .cx = 1, .dx = 2, .si = 3, .di = 4}, {}},
      {"mouse_set_double_speed", [] { mouse_set_double_speed(64); return V{}; },
       {.ax = 0x13, .dx = 64}, {}},
      {"mouse_state_size", [] { return V{mouse_state_size()}; }, {.ax = 0x15}, {0x0506}},
      {"mouse_save_state", [&] { mouse_save_state(far); return V{}; },
       {.ax = 0x16, .dx = kOff, .es = kSeg}, {}},
      {"mouse_restore_state", [&] { mouse_restore_state(far); return V{}; },
       {.ax = 0x17, .dx = kOff, .es = kSeg}, {}},
      {"mouse_set_sensitivity", [] { mouse_set_sensitivity(10, 20, 30); return V{}; },
       {.ax = 0x1A, .bx = 10, .cx = 20, .dx = 30}, {}},
      {"mouse_get_sensitivity", [&] { mouse_get_sensitivity(&a, &b, &c); return V{a, b, c}; },
       {.ax = 0x1B}, {0x0506, 0x0708, -10}},
      {"mouse_set_page", [] { mouse_set_page(3); return V{}; }, {.ax = 0x1D, .bx = 3}, {}},
      {"mouse_get_page", [] { return V{mouse_get_page()}; }, {.ax = 0x1E}, {0x0506}},
      {"mouse_set_language", [] { mouse_set_language(4); return V{}; },
       {.ax = 0x22, .bx = 4}, {}},
      {"mouse_get_language", [] { return V{mouse_get_language()}; }, {.ax = 0x23}, {0x0506}},
      {"mouse_info", [&] { return V{mouse_info(&a, &b, &c, &d), a, b, c, d}; },
       {.ax = 0x24}, {1, 5, 6, 7, 8}},
      {"mouse_call", [] { return V{mouse_call(0x21)}; }, {.ax = 0x21}, {-32767}},
  };
  // clang-format on

  std::vector<pc::CpuRegs> seen;
  pc::CpuRegs answer;
  m.set_vector(kMouse, [&](pc::CpuRegs& r) {
    // Copied before the answer overwrites the registers, so the record holds what the routine
    // loaded.
    seen.push_back(r);
    r.ax = answer.ax;
    r.bx = answer.bx;
    r.cx = answer.cx;
    r.dx = answer.dx;
  });
  for (const PlainCase& pc_case : cases) {
    SCOPED_TRACE(pc_case.routine);
    // Each row needs fresh flags and limits, or a cached value could suppress its one call. This
    // is why the mouse_cursor_off row sets mouse_driver_shown to 1 itself. The record is cleared
    // afterwards, so only the row's own call is counted.
    mouse_load_data();
    seen.clear();
    answer = pc_case.answer;
    a = b = c = d = 0;
    EXPECT_EQ(pc_case.call(), pc_case.taken);
    // Must stop the test on failure, because the next line reads the first record. The rows after
    // a failing one are then not run.
    ASSERT_EQ(seen.size(), 1u) << "one interrupt per call";
    EXPECT_EQ(registers(seen[0]), registers(pc_case.loaded));
  }
}

}  // namespace
}  // namespace glyphcut
