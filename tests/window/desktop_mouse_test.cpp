// The desktop's mouse under the program's own selection loop: whatever moves come together
// with a press or a release, the box begins and ends where they happened and leaves no trace.
#include "window/desktop_mouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "pc/machine.h"
#include "tool/ega/ega.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"
#include "tool/main/selection.h"
#include "tool/mouse/mouse.h"

namespace window {
namespace {

using Screen = std::vector<std::uint8_t>;

// Pixel (x, y) lands at index y * 640 + x, so two snapshots are equal only if all 224,000 pixels
// agree.
Screen snapshot(const pc::Ega& ega) {
  Screen s;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) s.push_back(static_cast<std::uint8_t>(ega.pixel(x, y)));
  }
  return s;
}

// What the desktop does at a poll, queued all at once as a burst of events would come.
struct Burst {
  // Counted from 0, as Desktop counts its pumps.
  int poll;
  std::function<void(DesktopMouse&)> events;
};

// Stands in for the window: at each pump it queues the bursts due at that poll, then feeds the
// machine's mouse once. Spreading a press and a release over several polls is thus left to
// DesktopMouse, which is what the test is after.
class Desktop : public pc::FrontEnd {
 public:
  explicit Desktop(std::vector<Burst> bursts) : bursts_(std::move(bursts)) {}
  pc::Pump pump(pc::Machine& machine, pc::Wait, bool) override {
    for (const Burst& b : bursts_) {
      if (b.poll == polls_) b.events(desktop_);
    }
    // A release that never reached the program would leave select_area waiting for ever; the
    // exception ends the test instead.
    if (++polls_ > 100000) throw std::runtime_error("the selection never ended");
    // Called at every poll, with or without a burst, so that events still held back can go out at
    // later ones.
    desktop_.feed(machine.mouse());
    return pc::Pump::go_on;
  }

 private:
  std::vector<Burst> bursts_;
  DesktopMouse desktop_;
  int polls_ = 0;
};

TEST(DesktopMouse, MovesThatComeWithAPressOrAReleaseDoNotSplitTheProgramsCorners) {
  struct Case {
    const char* what;
    std::vector<Burst> bursts;
    glyphcut::Selection expected;
  };
  // The box must run from 100,50, the position at the press, to 120,80, the last one before the
  // release. The move to 130,90 comes after it and must not become the corner, though all six
  // events are queued before a single feed.
  const auto flick = [](DesktopMouse& d) {
    d.move(100, 50);
    d.set_buttons(1);
    d.move(110, 60);
    d.move(120, 80);
    d.set_buttons(0);
    d.move(130, 90);
  };
  const Case cases[] = {
      {"a flick: everything at once", {{7, flick}}, {100, 50, 120, 80}},
      {"a click",
       {{3,
         [](DesktopMouse& d) {
           d.move(5, 7);
           d.set_buttons(1);
           d.set_buttons(0);
         }}},
       {5, 7, 5, 7}},
      {"pressed while moving, released while moving",
       {{2, [](DesktopMouse& d) { d.move(300, 200); }},
        {9,
         [](DesktopMouse& d) {
           // The press belongs to 301,201, neither to 300,200, where the pointer had rested since
           // poll 2, nor to 302,203, which follows in the same burst.
           d.move(301, 201);
           d.set_buttons(1);
           d.move(302, 203);
         }},
        {60,
         [](DesktopMouse& d) {
           d.move(10, 20);
           d.set_buttons(0);
           d.move(0, 0);
         }}},
       {301, 201, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Machine machine;
    // The program's functions below take no machine; this ties them to the one made for this case,
    // so it must come before them.
    const pc::UseMachine use(machine);
    glyphcut::load_program();
    glyphcut::start_graphics();
    // The fixed seed gives the same noise in each run, and a failure can be repeated.
    std::mt19937 random(11);
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) machine.ega()->set_pixel(x, y, static_cast<int>(random() % 16));
    }
    const Screen picture = snapshot(*machine.ega());
    glyphcut::mouse_present();
    glyphcut::mouse_show();
    // Mode 1 draws in exclusive-or: drawing a box a second time restores the picture, which the
    // last check relies on.
    glyphcut::setwritemode(1);
    Desktop desktop(c.bursts);
    machine.attach(&desktop);
    const glyphcut::Selection s = glyphcut::select_area();
    // Detached while desktop still exists, since it goes out of scope before the machine does.
    machine.attach(nullptr);
    EXPECT_EQ(s.anchor_x, c.expected.anchor_x);
    EXPECT_EQ(s.anchor_y, c.expected.anchor_y);
    EXPECT_EQ(s.final_x, c.expected.final_x);
    EXPECT_EQ(s.final_y, c.expected.final_y);
    EXPECT_TRUE(snapshot(*machine.ega()) == picture) << "the box left a trace in the picture";
  }
}

TEST(DesktopMouse, MovesAloneGoStraightThroughTheLatestAtOnce) {
  pc::Machine machine;
  // Mode 0x10 is the EGA's 640 x 350 graphics mode.
  machine.video_bios().set_mode(0x10);
  DesktopMouse desktop;
  // With nothing queued, feed reports that it handed nothing on.
  EXPECT_FALSE(desktop.feed(machine.mouse()));
  desktop.move(1, 1);
  desktop.move(2, 2);
  desktop.move(3, 4);
  // One feed takes all three moves: only the last position, 3,4, reaches the mouse, and nothing
  // stays pending.
  EXPECT_TRUE(desktop.feed(machine.mouse()));
  EXPECT_EQ(machine.mouse().x(), 3);
  EXPECT_EQ(machine.mouse().y(), 4);
  EXPECT_FALSE(desktop.pending());
  desktop.move(9, 9);
  EXPECT_TRUE(desktop.feed(machine.mouse())) << "no wait between moves";
  EXPECT_EQ(machine.mouse().x(), 9);
}

}  // namespace
}  // namespace window
