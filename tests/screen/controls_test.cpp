// The user's hands as the window and the page share them: one pointer for the mouse and the
// keys, Space as the button, the overlays' keys, and Escape.
#include "screen/controls.h"

#include <gtest/gtest.h>

#include "pc/machine.h"

namespace screen {
namespace {

// A machine in graphics mode whose queued input is delivered as the program's polls would.
struct Hands {
  pc::Machine machine;
  Controls controls;
  Hands() {
    machine.video_bios().set_mode(0x10);
    controls.start(machine.mouse());
  }
  pc::Input& input() { return machine.input(); }
  void settle() {
    for (int i = 0; i < 4 * pc::Input::kSettlePolls; ++i) {
      input().at_mouse_poll(machine.mouse(), machine.keyboard());
    }
  }
  Outcome key(Key k, bool shift = false, std::uint16_t bios = 0) {
    return controls.key_down(input(), k, shift, false, bios);
  }
};

TEST(Controls, TheKeysAndTheMouseMoveOnePointerAndTheReleaseIsWhereItWasShown) {
  Hands h;
  h.controls.pointer_at(h.input(), 200, 100, true);
  h.controls.button(h.input(), pc::kMouseLeftButton, true);
  h.controls.pointer_at(h.input(), 260, 160);
  for (int i = 0; i < 3; ++i) h.key(Key::right);
  for (int i = 0; i < 3; ++i) h.key(Key::down);
  h.settle();
  EXPECT_EQ(h.machine.mouse().x(), 263);
  EXPECT_EQ(h.machine.mouse().y(), 163);
  // The release comes with the desktop's pointer where it was: it is not a move back.
  h.controls.pointer_at(h.input(), 260, 160);
  h.controls.button(h.input(), pc::kMouseLeftButton, false);
  h.settle();
  EXPECT_EQ(h.machine.mouse().x(), 263);
  EXPECT_EQ(h.machine.mouse().buttons(), 0);
  // A nudge of the mouse goes on from where the keys left the pointer.
  h.controls.pointer_at(h.input(), 262, 159);
  h.settle();
  EXPECT_EQ(h.machine.mouse().x(), 265);
  EXPECT_EQ(h.machine.mouse().y(), 162);
  // Coming into the window again, the pointer goes where the desktop's is.
  h.controls.pointer_at(h.input(), 10, 20, true);
  h.settle();
  EXPECT_EQ(h.machine.mouse().x(), 10);
  EXPECT_EQ(h.machine.mouse().y(), 20);
}

TEST(Controls, ArrowsStepOneOrEightAndStopAtTheScreensEdge) {
  Hands h;
  h.controls.pointer_at(h.input(), 3, 345, true);
  h.key(Key::left, true);
  h.key(Key::down, true);
  h.key(Key::up);
  h.settle();
  EXPECT_EQ(h.machine.mouse().x(), 0);
  EXPECT_EQ(h.machine.mouse().y(), 348);
}

TEST(Controls, SpaceHoldsTheButtonAndEscapeAbandonsTheBoxOrLeaves) {
  Hands h;
  EXPECT_EQ(h.controls.key_down(h.input(), Key::space, false, false, 0), Outcome::none);
  h.settle();
  EXPECT_EQ(h.machine.mouse().buttons(), pc::kMouseLeftButton);
  EXPECT_EQ(h.key(Key::backspace), Outcome::abandon);
  Hands held;
  held.controls.button(held.input(), pc::kMouseLeftButton, true);
  EXPECT_EQ(held.key(Key::escape), Outcome::abandon);
  Hands idle;
  EXPECT_EQ(idle.key(Key::backspace), Outcome::none);
  EXPECT_EQ(idle.key(Key::escape), Outcome::leave);
  idle.controls.key_up(idle.input(), Key::space);
  idle.settle();
  EXPECT_FALSE(idle.machine.keyboard().has_key());
}

TEST(Controls, InAKeyWaitTheKeysAreTheProgramsButForTheOverlays) {
  Hands h;
  const int x = h.machine.mouse().x();
  h.controls.set_key_wait(true);
  EXPECT_EQ(h.key(Key::loupe), Outcome::overlays);
  h.controls.typed(h.input(), U'l');
  EXPECT_TRUE(h.controls.overlays().loupe);
  EXPECT_EQ(h.key(Key::escape, false, 0x011B), Outcome::none);
  h.key(Key::left, false, 0x4B00);
  h.controls.typed(h.input(), U' ');
  h.controls.typed(h.input(), U'é');
  h.settle();
  pc::Keyboard& keys = h.machine.keyboard();
  EXPECT_EQ(keys.take_char(), 27);
  EXPECT_EQ(keys.take_char(), 0);
  EXPECT_EQ(keys.take_char(), 0x4B);
  EXPECT_EQ(keys.take_char(), ' ');
  EXPECT_EQ(keys.take_char(), 0x82) << "in code page 437";
  EXPECT_FALSE(keys.has_key());
  EXPECT_EQ(h.machine.mouse().x(), x) << "no arrow moved the pointer";
}

}  // namespace
}  // namespace screen
