/*
 * Words, compares and paints the status strip. status_line turns the box state into a long and a
 * brief wording with a tone, and status_words picks the one that fits the strip. status_changes
 * and paint_status both go through status_words, so the characters compared are the characters
 * drawn. The boxes that status_changes returns can each be passed to paint_status as its area.
 * Nothing is remembered between calls, so the caller supplies the earlier line.
 */
#include "screen/status.h"

#include <algorithm>

#include "pc/font8x14.h"

namespace screen {
namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 14;

std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Where the first character of the line goes, and how many the strip holds.
int text_x(const Layout& layout) { return layout.status().x + kStatusMargin * layout.text_scale(); }
int text_y(const Layout& layout) { return layout.status().y + kStatusMargin * layout.text_scale(); }
std::size_t room_for(const Layout& layout) {
  const int scale = layout.text_scale();
  // Both margins come off before the division, which drops a partial character: 100 pixels between
  // the margins hold 12 characters at scale 1 and 6 at scale 2.
  const int room = (layout.status().w - 2 * kStatusMargin * scale) / (kGlyphWidth * scale);
  // A strip narrower than its margins can give a negative count, which the cast alone would turn
  // into a huge one.
  return static_cast<std::size_t>(std::max(room, 0));
}

Box intersect(const Box& a, const Box& b) {
  const int x0 = std::max(a.x, b.x);
  const int y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w);
  const int y1 = std::min(a.y + a.h, b.y + b.h);
  // Right and bottom edges are exclusive, so boxes that only touch share nothing. The zero width
  // and height make the callers' loops run no times.
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

StatusLine status_line(const BoxState& box, bool key_wait, bool keys) {
  // The order sets the priority: a key wait hides a held box, and a held box hides the key help
  // even when keys is set.
  if (key_wait) {
    return {"The program waits for a key: any key but L and G answers it",
            "Waits for a key (not L or G)", Tone::wait};
  }
  if (box.held) {
    const std::string corners = point(box.x1, box.y1) + " to " + point(box.x2, box.y2);
    const std::string size = std::to_string(box.width()) + " x " + std::to_string(box.height());
    return {corners + "  " + size + " px  " + std::to_string(box.bytes()) + " bytes  " +
                (box.fits() ? "fits one image block" : "too large for one image block"),
            point(box.x1, box.y1) + "-" + point(box.x2, box.y2) + "  " +
                std::to_string(box.width()) + "x" + std::to_string(box.height()) +
                (box.fits() ? "" : "  too large"),
            box.fits() ? Tone::box : Tone::warning};
  }
  if (keys || !box.shown) {
    return {"Arrows move, Shift+arrows by 8, Space = button, L loupe, G guides, Esc quits",
            "Arrows, Space, L, G, Esc", Tone::keys};
  }
  const std::string at = point(box.x2, box.y2);
  return {at, at, Tone::box};
}

std::string status_words(const Layout& layout, const StatusLine& line) {
  const std::size_t room = room_for(layout);
  if (line.text.size() <= room) return line.text;
  // With no room this is an empty string.
  return line.brief.substr(0, room);
}

std::vector<Box> status_changes(const Layout& layout, const StatusLine& before,
                                const StatusLine& after) {
  const Box& strip = layout.status();
  if (strip.w <= 0 || strip.h <= 0) return {};
  // Characters common to both lines need the new colour too, so comparing the words would not be
  // enough.
  if (before.tone != after.tone) return {strip};
  const std::string a = status_words(layout, before);
  const std::string b = status_words(layout, after);
  // Past a line's end the strip is blank, as a space is.
  const auto at = [](const std::string& s, std::size_t i) { return i < s.size() ? s[i] : ' '; };
  const int cell = kGlyphWidth * layout.text_scale();
  std::vector<Box> changes;
  const std::size_t count = std::max(a.size(), b.size());
  // The header has no increment because the inner loop already leaves i on the first character
  // that matches again. From "10,20" to "10,35" gives one run, with first 3 and i 5.
  for (std::size_t i = 0; i < count;) {
    if (at(a, i) == at(b, i)) {
      ++i;
      continue;
    }
    const std::size_t first = i;
    while (i < count && at(a, i) != at(b, i)) ++i;
    const int x0 = text_x(layout) + static_cast<int>(first) * cell;
    const Box run = intersect({x0, strip.y, static_cast<int>(i - first) * cell, strip.h}, strip);
    if (run.w == 0) continue;
    // A run one unchanged character from the last is drawn with it: one rectangle costs less.
    if (!changes.empty() && run.x - (changes.back().x + changes.back().w) <= cell) {
      // Differences at characters 0 and 2 leave a gap of one cell, so the box grows to three
      // cells.
      changes.back().w = run.x + run.w - changes.back().x;
    } else {
      changes.push_back(run);
    }
  }
  return changes;
}

void paint_status(const Layout& layout, const StatusLine& line,
                  const std::array<std::uint32_t, kStatusColours>& colours, const Box& area,
                  std::uint32_t* pixels, int pitch) {
  const Box clip = intersect(area, layout.status());
  for (int y = clip.y; y < clip.y + clip.h; ++y) {
    std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    // draw_text writes set pixels only, so without this fill the old characters would show
    // through.
    std::fill(row + clip.x, row + clip.x + clip.w, colours[0]);
  }
  draw_text(status_words(layout, line), text_x(layout), text_y(layout), layout.text_scale(),
            colours[colour_of(line.tone)], clip, pixels, pitch);
}

void draw_text(std::string_view text, int x, int y, int scale, std::uint32_t colour,
               const Box& clip, std::uint32_t* pixels, int pitch) {
  for (std::size_t c = 0; c < text.size(); ++c) {
    const int left = x + static_cast<int>(c) * kGlyphWidth * scale;
    // Characters run left to right, so the first one past the clip's right edge ends the line;
    // those wholly left of it are skipped.
    if (left >= clip.x + clip.w) break;
    if (left + kGlyphWidth * scale <= clip.x) continue;
    // The cast keeps character codes above 127 from becoming negative indexes.
    const auto& glyph = pc::kFont8x14[static_cast<unsigned char>(text[c])];
    for (int row = 0; row < kGlyphHeight; ++row) {
      const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
      for (int bit = 0; bit < kGlyphWidth; ++bit) {
        if ((bits >> (7 - bit) & 1) == 0) continue;
        // Bit 7 is the leftmost pixel: at scale 2, a row of 0x81 gives squares at left and left +
        // 14.
        const Box square = intersect({left + bit * scale, y + row * scale, scale, scale}, clip);
        for (int py = square.y; py < square.y + square.h; ++py) {
          std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(py) * pitch;
          std::fill(line + square.x, line + square.x + square.w, colour);
        }
      }
    }
  }
}

}  // namespace screen
