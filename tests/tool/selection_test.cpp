#include "tool/main/selection.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "pc/interrupt_recorder.h"
#include "pc/machine.h"
#include "tool/ega/ega.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"
#include "tool/mouse/mouse.h"

namespace glyphcut {
namespace {

using Screen = std::vector<std::uint8_t>;

Screen snapshot(const pc::Ega& ega) {
  Screen s;
  s.reserve(640 * 350);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) s.push_back(static_cast<std::uint8_t>(ega.pixel(x, y)));
  }
  return s;
}

// The picture with the box (x1,y1)-(x2,y2) drawn in exclusive-or: every outline pixel that
// one of the four lines touches an odd number of times is inverted.
Screen with_box(Screen s, int x1, int y1, int x2, int y2) {
  std::map<std::pair<int, int>, int> touched;
  const auto line = [&](int ax, int ay, int bx, int by) {
    const int dx = bx > ax ? 1 : bx < ax ? -1 : 0;
    const int dy = by > ay ? 1 : by < ay ? -1 : 0;
    for (int x = ax, y = ay;; x += dx, y += dy) {
      ++touched[{x, y}];
      if (x == bx && y == by) break;
    }
  };
  line(x1, y1, x2, y1);
  line(x2, y1, x2, y2);
  line(x2, y2, x1, y2);
  line(x1, y2, x1, y1);
  for (const auto& [xy, n] : touched) {
    if (n % 2 == 1) s[static_cast<std::size_t>(xy.second * 640 + xy.first)] ^= 15;
  }
  return s;
}

struct MouseState {
  int x, y;
  std::uint16_t buttons;
};

// The mouse as a timeline of states, each taking effect at a given status poll, and a record
// of the screen at every poll. Polls that find the screen unchanged share the last copy.
class Timeline : public pc::FrontEnd {
 public:
  explicit Timeline(std::map<int, MouseState> states) : states_(std::move(states)) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool) override {
    if (why != pc::Wait::mouse) return pc::Pump::no_more_input;
    if (const auto it = states_.find(polls_); it != states_.end()) {
      machine.mouse().move_to(it->second.x, it->second.y);
      machine.mouse().set_buttons(it->second.buttons);
    }
    ++polls_;
    if (polls_ > 100000) throw std::runtime_error("the selection never ended");
    const std::uint64_t generation = machine.ega()->generation();
    if (screens_.empty() || generation != seen_) {
      screens_.push_back(std::make_shared<const Screen>(snapshot(*machine.ega())));
      seen_ = generation;
    } else {
      screens_.push_back(screens_.back());
    }
    return pc::Pump::go_on;
  }
  [[nodiscard]] const std::vector<std::shared_ptr<const Screen>>& screens() const {
    return screens_;
  }

 private:
  std::map<int, MouseState> states_;
  int polls_ = 0;
  std::vector<std::shared_ptr<const Screen>> screens_;
  std::uint64_t seen_ = 0;
};

class SelectionTest : public ::testing::Test {
 protected:
  SelectionTest() : use_(machine_) {
    load_program();
    start_graphics();
    std::mt19937 random(7);
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x)
        machine_.ega()->set_pixel(x, y, static_cast<int>(random() % 16));
    }
    picture_ = snapshot(*machine_.ega());
    mouse_present();
    mouse_show();
    setwritemode(1);
  }

  Selection select(std::map<int, MouseState> states) {
    Timeline timeline(std::move(states));
    machine_.attach(&timeline);
    if (!log_) log_.emplace(machine_);
    const Selection s = select_area();
    machine_.attach(nullptr);
    screens_ = timeline.screens();
    return s;
  }

  // The functions of the mouse calls made during the selection, in order.
  std::vector<std::uint16_t> mouse_functions() const {
    std::vector<std::uint16_t> out;
    for (const auto& call : log_->calls()) {
      if (call.number == 0x33) out.push_back(call.ax);
    }
    return out;
  }

  pc::Machine machine_;
  pc::UseMachine use_;
  std::optional<pc::InterruptRecorder> log_;  // from the first selection on
  Screen picture_;
  std::vector<std::shared_ptr<const Screen>> screens_;
};

constexpr std::uint16_t kUp = 0;
constexpr std::uint16_t kLeft = 1;

TEST_F(SelectionTest, AClickWithoutMovingDrawsNothingAndSelectsOnePixel) {
  const Selection s = select({{0, {5, 7, kUp}}, {20, {5, 7, kLeft}}, {40, {5, 7, kUp}}});
  EXPECT_EQ(s.anchor_x, 5);
  EXPECT_EQ(s.anchor_y, 7);
  EXPECT_EQ(s.final_x, 5);
  EXPECT_EQ(s.final_y, 7);
  for (std::size_t i = 0; i < screens_.size(); ++i)
    ASSERT_EQ(*screens_[i], picture_) << "poll " << i;
  EXPECT_EQ(snapshot(*machine_.ega()), picture_);
}

TEST_F(SelectionTest, MovingWithTheButtonUpDrawsNothingAndTheAnchorFollows) {
  const Selection s = select({{0, {10, 10, kUp}},
                              {10, {300, 200, kUp}},
                              {20, {50, 60, kUp}},
                              {30, {50, 60, kLeft}},
                              {50, {80, 90, kLeft}},
                              {70, {80, 90, kUp}}});
  EXPECT_EQ(s.anchor_x, 50);
  EXPECT_EQ(s.anchor_y, 60);
  EXPECT_EQ(s.final_x, 80);
  EXPECT_EQ(s.final_y, 90);
  for (std::size_t i = 0; i < 30; ++i) ASSERT_EQ(*screens_[i], picture_) << "poll " << i;
}

TEST_F(SelectionTest, TheScreenShowsExactlyTheCurrentBoxWhileDraggingAndNoTraceAfterwards) {
  const Selection s = select({{0, {300, 200, kUp}},
                              {10, {300, 200, kLeft}},
                              {20, {250, 150, kLeft}},
                              {40, {100, 40, kLeft}},
                              {60, {100, 40, kUp}}});
  // Dragged up and to the left: the corners are handed on as they are.
  EXPECT_EQ(s.anchor_x, 300);
  EXPECT_EQ(s.anchor_y, 200);
  EXPECT_EQ(s.final_x, 100);
  EXPECT_EQ(s.final_y, 40);
  EXPECT_EQ(*screens_[35], with_box(picture_, 300, 200, 250, 150));
  EXPECT_EQ(*screens_[55], with_box(picture_, 300, 200, 100, 40));
  EXPECT_EQ(snapshot(*machine_.ega()), picture_);
  // The corners keep their colour; the rest of the outline is inverted.
  EXPECT_EQ((*screens_[55])[200 * 640 + 300], picture_[200 * 640 + 300]);
  EXPECT_EQ((*screens_[55])[200 * 640 + 299], picture_[200 * 640 + 299] ^ 15);
}

TEST_F(SelectionTest, AStraightDragShowsOnlyItsTwoEndPixelsInverted) {
  select({{0, {400, 100, kUp}},
          {10, {400, 100, kLeft}},
          {20, {400, 180, kLeft}},
          {40, {400, 180, kUp}}});
  Screen expected = picture_;
  expected[100 * 640 + 400] ^= 15;
  expected[180 * 640 + 400] ^= 15;
  EXPECT_EQ(*screens_[35], expected);
}

TEST_F(SelectionTest, TheCaptureCornerIsReadAfterTheReleaseNotTakenFromTheLastBox) {
  // The button goes up and the mouse moves on before the program sees the release.
  const Selection s = select(
      {{0, {10, 20, kUp}}, {10, {10, 20, kLeft}}, {20, {30, 40, kLeft}}, {40, {60, 70, kUp}}});
  EXPECT_EQ(s.final_x, 60);
  EXPECT_EQ(s.final_y, 70);
  EXPECT_EQ(snapshot(*machine_.ega()), picture_) << "the last box drawn, to (30, 40), is removed";
}

TEST_F(SelectionTest, TheCursorIsHiddenWheneverTheBoxChangesAndStaysHiddenAtTheEnd) {
  select({{0, {10, 20, kUp}}, {10, {10, 20, kLeft}}, {20, {30, 40, kLeft}}, {40, {30, 40, kUp}}});
  const std::vector<std::uint16_t> calls = mouse_functions();
  // Every show is preceded by a hide and two position reads: the redraw of the box.
  int redraws = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] != 1) continue;
    ++redraws;
    ASSERT_GE(i, 3u);
    EXPECT_EQ(calls[i - 3], 2);
    EXPECT_EQ(calls[i - 2], 3);
    EXPECT_EQ(calls[i - 1], 3);
  }
  EXPECT_EQ(redraws, 1) << "one move, one redraw; a still mouse redraws nothing";
  EXPECT_EQ(calls[calls.size() - 3], 2) << "hidden before the last box is removed";
  EXPECT_FALSE(machine_.mouse().cursor_visible());
}

}  // namespace
}  // namespace glyphcut
