// The window's status line: what it says, that it fits the strip, how it is drawn, and that
// painting only what changed gives the same pixels as painting it all.
#include "screen/status.h"

#include <gtest/gtest.h>

#include "pc/font8x14.h"

namespace screen {
namespace {

using Pixels = std::vector<std::uint32_t>;

constexpr std::array<std::uint32_t, kStatusColours> kColours = {0xB0, 0xA1, 0xA2, 0xA3, 0xA4};
constexpr std::uint32_t kElsewhere = 0x5E;

TEST(StatusLine, SaysTheKeyWaitTheBoxThePointerOrTheKeys) {
  struct Case {
    const char* what;
    BoxState box;
    bool key_wait, keys;
    std::string text;
    Tone tone;
  };
  const BoxState small{true, true, 5, 7, 14, 9};
  const BoxState large{true, true, 0, 0, 639, 204};
  const std::string waits = "The program waits for a key: any key but L and G answers it";
  const std::string keys =
      "Arrows move, Shift+arrows by 8, Space = button, L loupe, G guides, Esc quits";
  const Case cases[] = {
      {"a box that fits", small, false, false,
       "5,7 to 14,9  10 x 3 px  30 bytes  fits one image block", Tone::box},
      {"a box too large", large, false, true,
       "0,0 to 639,204  640 x 205 px  65606 bytes  too large for one image block", Tone::warning},
      {"a key wait, whatever the pointer does", large, true, true, waits, Tone::wait},
      {"the pointer", {true, false, 312, 140, 312, 140}, false, false, "312,140", Tone::box},
      {"the first seconds", {true, false, 312, 140, 312, 140}, false, true, keys, Tone::keys},
      {"no cursor shown", {}, false, false, keys, Tone::keys},
  };
  for (const Case& c : cases) {
    const StatusLine line = status_line(c.box, c.key_wait, c.keys);
    EXPECT_EQ(line.text, c.text) << c.what;
    EXPECT_EQ(line.tone, c.tone) << c.what;
  }
  EXPECT_EQ(status_line(large, false, false).brief, "0,0-639,204  640x205  too large");
}

// At scale 1 the whole text fits the strip, for the longest boxes there are; in the smallest
// window the brief does.
TEST(StatusLine, FitsTheStripAtScaleOneAndTheBriefTheSmallestWindow) {
  const Layout scale_one(640, 370, false, true);
  const Layout smallest(320, 195, false, true);
  std::vector<StatusLine> lines = {status_line({}, true, false), status_line({}, false, true)};
  const int xs[] = {0, 9, 99, 100, 639};
  const int ys[] = {0, 9, 99, 100, 349};
  for (const int x1 : xs) {
    for (const int y1 : ys) {
      for (const int x2 : xs) {
        for (const int y2 : ys)
          lines.push_back(status_line({true, true, x1, y1, x2, y2}, false, false));
      }
    }
  }
  for (const StatusLine& line : lines) {
    EXPECT_EQ(status_words(scale_one, line), line.text);
    EXPECT_EQ(status_words(smallest, line), line.brief) << line.text;
  }
}

TEST(DrawText, EachFontPixelIsASquareOfTheScaleCutAtTheClip) {
  constexpr int kW = 60, kH = 40;
  const Box clip{5, 3, 30, 25};
  Pixels pixels(kW * kH, kElsewhere);
  draw_text("Ag", 2, 1, 2, 0xC0, clip, pixels.data(), kW);
  int drawn = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int fx = (x - 2) / 2, fy = (y - 1) / 2;  // font pixel, counted from "A"'s corner
      bool set = x >= 2 && y >= 1 && fx < 16 && fy < 14;
      if (set)
        set =
            pc::kFont8x14[static_cast<unsigned char>("Ag"[fx / 8])][static_cast<std::size_t>(fy)] >>
                (7 - fx % 8) &
            1;
      const bool inside = x >= clip.x && x < clip.x + clip.w && y >= clip.y && y < clip.y + clip.h;
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * kW + x)], set && inside ? 0xC0 : kElsewhere)
          << x << "," << y;
      drawn += set && inside;
    }
  }
  EXPECT_GT(drawn, 40);
}

// Painting the part that status_changes names over the line before gives the pixels of the
// line after, painted whole; and that part is the few characters that changed.
TEST(StatusChanges, RepaintingOnlyThemGivesTheWholeLine) {
  struct Case {
    const char* what;
    StatusLine before, after;
    int most_characters;  // that the changed part spans; -1: the whole strip
  };
  const auto held = [](int x2, int y2) {
    return status_line({true, true, 0, 0, x2, y2}, false, false);
  };
  const auto pointer = [](int x, int y) {
    return status_line({true, false, x, y, x, y}, false, false);
  };
  const Case cases[] = {
      {"a box grows by a pixel", held(263, 163), held(264, 163), 6},
      {"the pointer moves", pointer(312, 140), pointer(9, 140), 7},
      {"the same line", held(263, 163), held(263, 163), 0},
      {"a box grows too large", held(263, 163), held(639, 349), -1},
      {"the keys give way to the pointer", status_line({}, false, true), pointer(5, 5), -1},
  };
  for (const auto& [w, h] : {std::pair{640, 370}, std::pair{1280, 740}, std::pair{320, 195}}) {
    const Layout layout(w, h, false, true);
    const Box& strip = layout.status();
    const int cell = 8 * layout.text_scale();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(w));
      Pixels before(static_cast<std::size_t>(w * h), kElsewhere);
      paint_status(layout, c.before, kColours, strip, before.data(), w);
      Pixels whole(static_cast<std::size_t>(w * h), kElsewhere);
      paint_status(layout, c.after, kColours, strip, whole.data(), w);
      const std::vector<Box> changed = status_changes(layout, c.before, c.after);
      int width = 0;
      for (const Box& part : changed) {
        paint_status(layout, c.after, kColours, part, before.data(), w);
        EXPECT_EQ(part.h, strip.h);
        width += part.w;
      }
      ASSERT_EQ(before, whole);
      if (c.most_characters < 0) {
        EXPECT_EQ(changed, std::vector<Box>{strip});
      } else {
        EXPECT_LE(width, c.most_characters * cell);
      }
      // Nothing outside the strip is touched.
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (x >= strip.x && x < strip.x + strip.w && y >= strip.y && y < strip.y + strip.h)
            continue;
          ASSERT_EQ(whole[static_cast<std::size_t>(y * w + x)], kElsewhere) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace screen
