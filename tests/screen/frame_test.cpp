// What the front ends show and how the pointer maps onto it, without a display.
#include "screen/frame.h"

#include <gtest/gtest.h>

#include <random>

#include "pc/machine.h"
#include "screen/live_box.h"
#include "screen/paced_script.h"
#include "tool/gfx/graphics.h"

namespace screen {
namespace {

using Frame = std::vector<std::uint8_t>;

// The cut window: the picture at a whole scale with the status line below it (20 rows, 40 from
// scale 2), the scale lowered to what fits the room, never below the smallest window.
TEST(WindowSize, WholeScalesThatFitTheRoomInEitherShape) {
  struct Case {
    int scale;
    bool four_by_three;
    Size room;
    WindowView expected;
  };
  const Case cases[] = {
      {0, true, {1280, 1000}, {{1280, 1000}, 2}},   // 4:3, twice
      {0, true, {1280, 999}, {{640, 500}, 1}},      // a row short of twice
      {0, false, {1280, 740}, {{1280, 740}, 2}},    // square pixels, twice
      {0, false, {1920, 1016}, {{1280, 740}, 2}},   // a 1080p desktop
      {3, true, {1920, 1016}, {{1280, 1000}, 2}},   // lowered to what fits it
      {16, false, {1920, 1016}, {{1280, 740}, 2}},  // the largest scale asked for
      {1, false, {4000, 4000}, {{640, 370}, 1}},    // as asked, where it fits
      {0, true, {640, 416}, {{528, 416}, 0}},       // not even scale 1: shrunk to fit
      {2, true, {300, 200}, {{320, 260}, 0}},       // never below half the screen's pixels
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_size(c.scale, c.four_by_three, c.room), c.expected)
        << c.scale << " " << c.room.w << "x" << c.room.h;
  }
}

// The smallest window shows every column with the status line, or, where the room has not
// that much, half the screen's pixels; no window that window_size makes is smaller.
TEST(WindowSize, NeverBelowTheSmallestWindowAndWithinTheRoomAboveIt) {
  struct Case {
    bool four_by_three;
    Size room, expected;
  };
  const Case cases[] = {
      {true, {1920, 1016}, {640, 500}},
      {false, {640, 370}, {640, 370}},
      {true, {800, 499}, {320, 260}},
      {false, {639, 1000}, {320, 195}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(min_window_size(c.four_by_three, c.room), c.expected) << c.room.w << "x" << c.room.h;
    for (int scale = 0; scale <= 16; ++scale) {
      const WindowView view = window_size(scale, c.four_by_three, c.room);
      EXPECT_GE(view.window.w, c.expected.w) << scale;
      EXPECT_GE(view.window.h, c.expected.h) << scale;
      if (view.window != c.expected) {
        EXPECT_LE(view.window.w, c.room.w) << scale;
        EXPECT_LE(view.window.h, c.room.h) << scale;
      }
    }
  }
}

// The icon viewer's window never outgrows its room, however large the image or its scale;
// on a desktop too small for anything it is still at least a pixel. With tall pixels it has
// the cut window's shape: each row 480/350 as tall as a column is wide.
TEST(WindowSize, TheViewersWindowFitsItsRoom) {
  struct Case {
    int width, height, scale;
    Size room;
    bool tall;
    ImageView expected;
  };
  const Case cases[] = {
      {51, 51, 0, {1280, 960}, false, {{306, 306}, 6}},    // about 320 along the longer side
      {640, 204, 0, {1280, 960}, false, {{640, 204}, 1}},  // never below one
      {51, 51, 16, {1280, 960}, false, {{816, 816}, 16}},  // as asked, where it fits
      {67, 67, 9, {800, 536}, false, {{536, 536}, 8}},     // lowered to what fits
      {1, 16382, 0, {800, 536}, false, {{1, 536}, 0}},     // shrunk, as tall as the room
      {65536, 1, 3, {800, 536}, false, {{800, 1}, 0}},     // shrunk, as wide as the room
      {300, 100, 1, {200, 400}, false, {{200, 67}, 0}},    // shrunk with its shape kept
      {8, 8, 4, {0, -10}, false, {{1, 1}, 0}},             // no room at all
      {51, 51, 3, {1280, 960}, true, {{153, 210}, 3}},     // 153 x 153 * 480 / 350
      {51, 51, 0, {1280, 960}, true, {{306, 420}, 6}},
      {67, 67, 9, {800, 536}, true, {{335, 459}, 5}},    // lowered to what fits its height
      {640, 1, 1, {1280, 960}, true, {{640, 1}, 1}},     // one row stays one row
      {350, 480, 1, {400, 400}, true, {{213, 400}, 0}},  // shrunk: 350 x 658 to its room
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image_view(c.width, c.height, c.scale, c.room, c.tall), c.expected)
        << c.width << "x" << c.height << " at " << c.scale << " in " << c.room.w << "x" << c.room.h
        << (c.tall ? " with tall pixels" : "");
  }
}

TEST(Layout, OneToOneAtScaleOneWithSquarePixels) {
  const Layout layout(640, 350, false);
  EXPECT_EQ(layout.picture(), (Box{0, 0, 640, 350}));
  for (int x = 0; x <= 640; ++x) ASSERT_EQ(layout.column_start(x), x);
  for (int y = 0; y <= 350; ++y) ASSERT_EQ(layout.row_start(y), y);
  EXPECT_EQ(layout.screen_x(-40), 0) << "a drag held outside the window stays on the edge";
  EXPECT_EQ(layout.screen_x(900), 639);
  EXPECT_EQ(layout.screen_y(-1), 0);
  EXPECT_EQ(layout.screen_y(350), 349);
}

TEST(Layout, FitsTheShapeLetterboxedAndEveryPointerLandsOnThePixelShownUnderIt) {
  struct Case {
    int w, h;
    bool four_by_three;
    Box picture;
  };
  const Case cases[] = {
      {640, 480, true, {0, 0, 640, 480}},     {1280, 960, true, {0, 0, 1280, 960}},
      {1000, 400, false, {134, 0, 731, 400}},  // wider than the shape: bars left and right
      {800, 900, true, {0, 150, 800, 600}},    // taller: bars above and below
      {333, 187, true, {42, 0, 249, 187}},     // smaller than the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Layout layout(c.w, c.h, c.four_by_three);
    ASSERT_EQ(layout.picture(), c.picture);
    const Box& p = layout.picture();
    EXPECT_EQ(layout.column_start(0), 0);
    EXPECT_EQ(layout.column_start(640), p.w);
    EXPECT_EQ(layout.row_start(350), p.h);
    // Each output column shows the screen column whose span holds it, and the pointer over it
    // names that same column.
    for (int X = 0; X < p.w; ++X) {
      const int x = layout.screen_x(p.x + X);
      ASSERT_LE(layout.column_start(x), X);
      ASSERT_LT(X, layout.column_start(x + 1));
    }
    for (int Y = 0; Y < p.h; ++Y) {
      const int y = layout.screen_y(p.y + Y);
      ASSERT_LE(layout.row_start(y), Y);
      ASSERT_LT(Y, layout.row_start(y + 1));
    }
    // Scaled up, no screen pixel is lost, and none is more than one output pixel wider than
    // another: nearest neighbour, no blur.
    if (p.w >= 640) {
      int narrowest = p.w, widest = 0;
      for (int x = 0; x < 640; ++x) {
        const int span = layout.column_start(x + 1) - layout.column_start(x);
        narrowest = std::min(narrowest, span);
        widest = std::max(widest, span);
      }
      EXPECT_GE(narrowest, 1);
      EXPECT_LE(widest - narrowest, 1);
    }
  }
}

// The status line's strip lies below the picture, as wide as it, the two centred together;
// its text is twice the font's size once the picture is twice the screen's width. A pointer
// over the strip is on the screen's bottom row.
TEST(Layout, SetsTheStatusLineAsideBelowThePicture) {
  struct Case {
    int w, h;
    bool four_by_three;
    Box picture, status;
    int text_scale;
  };
  const Case cases[] = {
      {640, 370, false, {0, 0, 640, 350}, {0, 350, 640, 20}, 1},
      {1280, 1000, true, {0, 0, 1280, 960}, {0, 960, 1280, 40}, 2},
      {1279, 1000, true, {0, 10, 1279, 959}, {0, 969, 1279, 20}, 1},
      {2000, 1000, true, {360, 0, 1280, 960}, {360, 960, 1280, 40}, 2},
      {320, 260, true, {0, 0, 320, 240}, {0, 240, 320, 20}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Layout layout(c.w, c.h, c.four_by_three, true);
    EXPECT_EQ(layout.picture(), c.picture);
    EXPECT_EQ(layout.status(), c.status);
    EXPECT_EQ(layout.text_scale(), c.text_scale);
    EXPECT_EQ(layout.row_start(350), c.picture.h);
    EXPECT_EQ(layout.screen_y(c.status.y + c.status.h / 2), 349);
  }
  EXPECT_EQ(Layout(640, 370, false).status(), (Box{0, 0, 0, 0})) << "none unless asked for";
}

// A machine in mode 10h with a random picture and the driver reset, its cursor hidden.
struct ComposedScreen {
  pc::Machine machine;
  ComposedScreen() {
    machine.video_bios().set_mode(0x10);
    std::mt19937 random(3);
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) machine.ega()->set_pixel(x, y, static_cast<int>(random() % 16));
    }
    call(0x00);
  }
  void call(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    pc::CpuRegs r;
    r.ax = function;
    r.cx = cx;
    r.dx = dx;
    machine.interrupt(0x33, r);
  }
  Frame frame(Overlays overlays = {}) const {
    Frame f(kFrameBytes);
    compose(*machine.ega(), machine.mouse(), f.data(), overlays);
    return f;
  }
};

// The overlays are drawn into the frame, never into video memory, and nowhere else.
TEST(Loupe, KeepsClearOfTheBoxBeingPulledWhereThereIsRoom) {
  const auto overlaps = [](const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  struct Case {
    int x, y;
    Box box;
  };
  const Case cases[] = {
      {100, 80, {100, 80, 200, 150}},    // pulled down and to the right from the pointer
      {300, 200, {100, 80, 201, 121}},   // pulled up and to the left
      {600, 300, {400, 100, 201, 201}},  // to the left, near the bottom right corner
      {20, 300, {20, 250, 200, 51}},     // near the bottom left
  };
  for (const Case& c : cases) {
    const Box at = loupe_place(c.x, c.y, c.box);
    EXPECT_FALSE(overlaps(at, c.box)) << c.x << "," << c.y;
    EXPECT_GE(at.x, 0);
    EXPECT_LE(at.x + at.w, 640);
    EXPECT_GE(at.y, 0);
    EXPECT_LE(at.y + at.h, 350);
  }
  EXPECT_EQ(loupe_place(100, 80), loupe_place(100, 80, {0, 0, 0, 0}));
  EXPECT_EQ(loupe_place(100, 80).x, 116) << "below and to the right with no box";
}

TEST(Compose, TheGuidesAndTheLoupeAreDrawnOverThePictureOnly) {
  ComposedScreen s;
  const auto at = [](const Frame& f, int x, int y) {
    return f[static_cast<std::size_t>(y * 640 + x)];
  };
  const Frame plain = s.frame();
  const Frame guided = s.frame({.guides = true});
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool guide = x % 8 == 0 && y % 2 == 0;
      ASSERT_EQ(at(guided, x, y), guide ? kGuideColour : at(plain, x, y)) << x << "," << y;
    }
  }

  // Near the bottom right corner the loupe goes above and to the left of the pointer.
  for (const auto& [px, py] : {std::pair{100, 50}, std::pair{630, 345}}) {
    s.call(0x04, static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py));
    const Frame loupe = s.frame({.loupe = true});
    const Box box = loupe_place(px, py);
    EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.w <= 640 && box.y + box.h <= 350);
    EXPECT_FALSE(px >= box.x && px < box.x + box.w && py >= box.y && py < box.y + box.h)
        << "the loupe covers the pointer";
    for (int dy = -7; dy <= 7; ++dy) {
      for (int dx = -7; dx <= 7; ++dx) {
        const int sx = px + dx, sy = py + dy;
        const int want = sx < 640 && sy < 350 ? s.machine.ega()->pixel(sx, sy) : 0;
        // The middle of each enlarged pixel, and its grid line.
        const int ox = box.x + (dx + 7) * kLoupeCell, oy = box.y + (dy + 7) * kLoupeCell;
        ASSERT_EQ(at(loupe, ox + 3, oy + 3), want) << dx << "," << dy;
        // The pointer's own pixel is framed: its top line, and the line below it.
        const bool framed = dx == 0 && (dy == 0 || dy == 1);
        ASSERT_EQ(at(loupe, ox + 3, oy), framed ? kLoupeTextColour : kLoupeGridColour)
            << dx << "," << dy;
      }
    }
    int text = 0;
    for (int y = box.y + kLoupeSide; y < box.y + box.h; ++y) {
      for (int x = box.x; x < box.x + box.w; ++x) text += at(loupe, x, y) == kLoupeTextColour;
    }
    EXPECT_GT(text, 30) << "the pointer's X,Y under the grid";
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h) continue;
        ASSERT_EQ(at(loupe, x, y), at(plain, x, y)) << x << "," << y << ": outside the loupe";
      }
    }
  }
}

TEST(Compose, ThePlanesAsColourIndicesWithTheDriversCursorOverThemWhileItIsShown) {
  ComposedScreen s;
  const Frame hidden = s.frame();
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(hidden[static_cast<std::size_t>(y * 640 + x)], s.machine.ega()->pixel(x, y));
    }
  }
  // The arrow, at the bottom right so that the screen's edge cuts it: its outline is black
  // (0), its inside white (15), and the picture shows around it.
  s.call(0x04, 635, 340);
  s.call(0x01);
  const Frame shown = s.frame();
  const auto at = [](const Frame& f, int x, int y) {
    return f[static_cast<std::size_t>(y * 640 + x)];
  };
  EXPECT_EQ(at(shown, 635, 340), 0) << "the tip";
  EXPECT_EQ(at(shown, 636, 342), 15) << "inside";
  EXPECT_EQ(at(shown, 639, 340), at(hidden, 639, 340)) << "beside the tip";
  int differ = 0;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (at(shown, x, y) == at(hidden, x, y)) continue;
      ++differ;
      ASSERT_TRUE(x >= 635 && y >= 340) << x << "," << y << ": only under the cursor";
    }
  }
  EXPECT_GT(differ, 0);
  EXPECT_EQ(s.machine.ega()->pixel(636, 342), hidden[342 * 640 + 636]) << "video memory untouched";
}

TEST(ChangedCells, RowsWithTheSameChangedSpanMergeIntoOneRectangle) {
  Frame before(kFrameBytes, 1);
  Frame after = before;
  EXPECT_TRUE(changed_cells(before.data(), after.data()).empty());
  for (int y = 10; y <= 20; ++y) after[static_cast<std::size_t>(y * 640 + 100)] = 9;  // cell 12
  for (int x = 16; x < 48; ++x) after[static_cast<std::size_t>(5 * 640 + x)] = 9;     // cells 2-5
  after[349 * 640 + 639] = 0;
  const std::vector<CellRect> expected = {{2, 5, 5, 5}, {12, 12, 10, 20}, {79, 79, 349, 349}};
  EXPECT_EQ(changed_cells(before.data(), after.data()), expected);
}

TEST(Paint, EveryOutputPixelShowsTheScreenPixelThatThePointerThereWouldName) {
  ComposedScreen s;
  const Frame frame = s.frame();
  std::array<std::uint32_t, kFrameColours> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | i * 0x010101u;
  for (const auto& [w, h, four_by_three] :
       {std::tuple{640, 350, false}, {1280, 960, true}, {1001, 700, true}}) {
    const Layout layout(w, h, four_by_three);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0x12345678u);
    paint(layout, frame.data(), colours, {0, 79, 0, 349}, pixels.data(), w);
    const Box& p = layout.picture();
    for (int Y = 0; Y < h; ++Y) {
      for (int X = 0; X < w; ++X) {
        const std::uint32_t got = pixels[static_cast<std::size_t>(Y * w + X)];
        const bool inside = X >= p.x && X < p.x + p.w && Y >= p.y && Y < p.y + p.h;
        const std::uint32_t want = inside ? colours[frame[static_cast<std::size_t>(
                                                layout.screen_y(Y) * 640 + layout.screen_x(X))]]
                                          : 0x12345678u;
        ASSERT_EQ(got, want) << w << "x" << h << " at " << X << "," << Y;
      }
    }
    EXPECT_EQ(output_box(layout, {0, 79, 0, 349}), p);
  }
}

TEST(LiveBox, FollowsTheDragWithItsSizeAndWhetherOneBlockHoldsIt) {
  pc::Machine m;
  m.video_bios().set_mode(0x10);
  pc::MouseDriver& mouse = m.mouse();
  LiveBox box;
  mouse.move_to(5, 7);
  box.follow(mouse);
  EXPECT_EQ(describe(box.state()), "") << "no cursor: no selection yet";
  pc::CpuRegs show;
  show.ax = 1;
  m.interrupt(0x33, show);
  box.follow(mouse);
  EXPECT_EQ(describe(box.state()), "5,7");
  mouse.set_buttons(1);
  box.follow(mouse);
  mouse.move_to(14, 9);
  box.follow(mouse);
  EXPECT_EQ(box.state(), (BoxState{true, true, 5, 7, 14, 9}));
  EXPECT_EQ(describe(box.state()), "5,7 to 14,9  10 x 3 pixels  30 bytes, fits one image block");
  mouse.move_to(0, 0);  // dragged up and to the left
  box.follow(mouse);
  EXPECT_EQ(describe(box.state()), "5,7 to 0,0  6 x 8 pixels  38 bytes, fits one image block");
  mouse.set_buttons(0);
  mouse.move_to(0, 0);
  box.follow(mouse);
  mouse.set_buttons(1);
  box.follow(mouse);
  mouse.move_to(639, 204);
  box.follow(mouse);
  EXPECT_FALSE(box.state().fits());
  EXPECT_EQ(describe(box.state()),
            "0,0 to 639,204  640 x 205 pixels  65606 bytes, too large for one image block");
}

TEST(LiveBox, TheBytesAgreeWithTheGraphicsLibrary) {
  for (const auto& [w, h] : {std::pair{1, 1},
                             {10, 3},
                             {8, 350},
                             {9, 1},
                             {368, 350},
                             {640, 204},
                             {640, 205},
                             {640, 350}}) {
    const std::uint16_t library = glyphcut::imagesize(0, 0, static_cast<std::int16_t>(w - 1),
                                                      static_cast<std::int16_t>(h - 1));
    const BoxState box{true, true, 0, 0, w - 1, h - 1};
    const std::uint32_t ours = box.bytes();
    if (box.fits()) {
      EXPECT_EQ(ours, library) << w << "x" << h;
    } else {
      EXPECT_EQ(library, 0xFFFF) << w << "x" << h;
    }
  }
}

TEST(PacedScript, PausesGlidesAndEndsOnTheScriptsOwnPoints) {
  using Kind = core::ScriptEvent::Kind;
  using std::chrono::milliseconds;
  pc::Machine m;
  m.video_bios().set_mode(0x10);
  m.mouse().move_to(0, 0);
  PacedScript script({{Kind::move, 100, 50}, {Kind::down}, {Kind::up}});
  // What the program would see by its next polls.
  const auto play = [&](PacedScript::Clock::time_point now) {
    script.play(m, now);
    for (int i = 0; i <= pc::Input::kSettlePolls; ++i)
      m.input().at_mouse_poll(m.mouse(), m.keyboard());
  };
  const auto t0 = PacedScript::Clock::time_point{} + std::chrono::hours(1);
  play(t0);
  EXPECT_EQ(m.mouse().x(), 0) << "a look at the picture first";
  EXPECT_EQ(script.next_due(), t0 + PacedScript::kFirstPause);

  const auto glide_start = t0 + PacedScript::kFirstPause;
  play(glide_start + milliseconds(1));
  const auto glide_end = glide_start + milliseconds(223);  // 2 ms a pixel of its way
  play(glide_start + (glide_end - glide_start) / 2);
  EXPECT_NEAR(m.mouse().x(), 50, 1) << "half way at half time";
  EXPECT_NEAR(m.mouse().y(), 25, 1);
  EXPECT_LE(script.next_due(), glide_start + (glide_end - glide_start) / 2 + PacedScript::kStep);

  play(glide_end);
  EXPECT_EQ(m.mouse().x(), 100);
  EXPECT_EQ(m.mouse().y(), 50);
  EXPECT_EQ(m.mouse().buttons(), 0) << "a pause before the press";
  play(glide_end + PacedScript::kPause);
  EXPECT_EQ(m.mouse().buttons(), 1);
  EXPECT_FALSE(script.finished());
  play(glide_end + 2 * PacedScript::kPause);
  EXPECT_EQ(m.mouse().buttons(), 0);
  EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace screen
