/*
 * Turns the planes of video memory into a frame of colour indices and paints the parts that
 * changed into an output. compose builds a whole frame at each call; changed_cells compares two
 * frames and gives rectangles of cells, which output_box and paint place by the tables that a
 * Layout computes when it is made. fit does the shape arithmetic for Layout and for the window and
 * image sizes. A Layout holds for one output size, so another size needs a new one.
 */
#include "screen/frame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "pc/font8x14.h"

namespace screen {
namespace {

// compose copies the word as it lies in memory; with the high byte first, each cell would come out
// mirrored.
static_assert(std::endian::native == std::endian::little, "a cell's pixels are stored as a word");

constexpr int kWidth = pc::kScreenWidth;
constexpr int kHeight = pc::kScreenHeight;
constexpr int kCursorSize = 16;

// Byte b of a plane -> eight pixels, leftmost in the lowest byte, each 1 where b has its bit.
constexpr std::array<std::uint64_t, 256> kSpread = [] {
  // Bit 7 goes to byte 0 and bit 0 to byte 7: 0x81 becomes 0x0100000000000001.
  std::array<std::uint64_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    for (int i = 0; i < 8; ++i) {
      if ((b >> (7 - i)) & 1) table[b] |= std::uint64_t{1} << (8 * i);
    }
  }
  return table;
}();

std::uint64_t cell_at(const std::uint8_t* frame, int index) {
  std::uint64_t cell;
  std::memcpy(&cell, frame + 8 * index, sizeof cell);
  return cell;
}

// Division truncates towards zero, which for a negative `a` is already upwards: -7 / 2 gives -3,
// while 7 / 2 needs the added b - 1 to give 4.
std::int64_t ceil_div(std::int64_t a, std::int64_t b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : a / b;
}

// Output pixel o of `out` shows screen pixel floor((2o + 1) * screen / (2 out)): the one
// under its centre. The first output pixel that shows screen pixel s or a later one:
int first_showing(int s, int screen, int out) {
  // The least o with (2o + 1) * screen >= 2 * out * s. With 640 columns on 1280, s = 1 gives 1920
  // / 1280, rounded up to 2; s = 640 gives 1280, the end of the last column.
  const std::int64_t first = ceil_div(std::int64_t{2} * out * s - screen, std::int64_t{2} * screen);
  return static_cast<int>(std::clamp<std::int64_t>(first, 0, out));
}

// The inverse of first_showing: with 640 columns on 320, output pixel 0 shows column 640 / 640 =
// 1, and column 0 is not shown.
int shown_by(int o, int screen, int out) {
  if (out <= 0) return 0;
  const std::int64_t s = (std::int64_t{2} * o + 1) * screen / (std::int64_t{2} * out);
  return static_cast<int>(std::clamp<std::int64_t>(s, 0, screen - 1));
}

}  // namespace

Box loupe_place(int x, int y, const Box& keep_clear) {
  constexpr int kGap = 16;  // clear of the cursor's arrow
  const int right = x + kGap;
  const int left = x - kGap - kLoupeSide;
  const int below = y + kGap;
  const int above = y - kGap - kLoupeHeight;
  const auto on_screen = [](int bx, int by) {
    return bx >= 0 && by >= 0 && bx + kLoupeSide <= kWidth && by + kLoupeHeight <= kHeight;
  };
  // An empty box cannot be covered, and a loupe that only touches the box's edge is still clear of
  // it.
  const auto clear = [&](int bx, int by) {
    const Box& k = keep_clear;
    return k.w <= 0 || k.h <= 0 || bx >= k.x + k.w || k.x >= bx + kLoupeSide || by >= k.y + k.h ||
           k.y >= by + kLoupeHeight;
  };
  // Beside the pointer, below and to the right first, as the eye expects it; then, where each
  // of those covers the box, beside the box, level with the pointer.
  const int beside_x = std::clamp(x - kLoupeSide / 2, 0, kWidth - kLoupeSide);
  const int beside_y = std::clamp(y - kLoupeHeight / 2, 0, kHeight - kLoupeHeight);
  const std::array<std::pair<int, int>, 8> places = {{
      {right, below},
      {left, below},
      {right, above},
      {left, above},
      {keep_clear.x + keep_clear.w + kGap, beside_y},
      {keep_clear.x - kGap - kLoupeSide, beside_y},
      {beside_x, keep_clear.y + keep_clear.h + kGap},
      {beside_x, keep_clear.y - kGap - kLoupeHeight},
  }};
  // The first place that passes wins. For a pointer on the screen one of the first four always
  // fits the 121 x 137 loupe, so the last four matter only when keep_clear rules those out.
  for (const auto& [bx, by] : places) {
    if (on_screen(bx, by) && clear(bx, by)) return {bx, by, kLoupeSide, kLoupeHeight};
  }
  // Nowhere clear: beside the pointer, on whichever side there is room.
  const int bx = right + kLoupeSide <= kWidth ? right : left;
  const int by = below + kLoupeHeight <= kHeight ? below : above;
  return {std::clamp(bx, 0, kWidth - kLoupeSide), std::clamp(by, 0, kHeight - kLoupeHeight),
          kLoupeSide, kLoupeHeight};
}

namespace {

void draw_guides(std::uint8_t* frame) {
  for (int y = 0; y < kHeight; y += 2) {
    for (int x = 0; x < kWidth; x += 8) frame[y * kWidth + x] = kGuideColour;
  }
}

// The picture's pixels around x, y (kLoupeSpan square), outside the screen as colour 0.
std::array<std::uint8_t, kLoupeSpan * kLoupeSpan> loupe_source(const std::uint8_t* frame, int x,
                                                               int y) {
  std::array<std::uint8_t, kLoupeSpan * kLoupeSpan> source{};
  for (int dy = 0; dy < kLoupeSpan; ++dy) {
    for (int dx = 0; dx < kLoupeSpan; ++dx) {
      // Half of 15 is 7, so the columns run from x - 7 to x + 7 and the pointer's pixel is cell 7,
      // 7.
      const int sx = x + dx - kLoupeSpan / 2;
      const int sy = y + dy - kLoupeSpan / 2;
      if (sx >= 0 && sx < kWidth && sy >= 0 && sy < kHeight) {
        source[static_cast<std::size_t>(dy * kLoupeSpan + dx)] = frame[sy * kWidth + sx];
      }
    }
  }
  return source;
}

void draw_loupe(std::uint8_t* frame,
                const std::array<std::uint8_t, kLoupeSpan * kLoupeSpan>& source, int x, int y,
                const Box& keep_clear) {
  const Box at = loupe_place(x, y, keep_clear);
  for (int oy = 0; oy < at.h; ++oy) {
    for (int ox = 0; ox < at.w; ++ox) {
      std::uint8_t value = kLoupeGridColour;
      // Every eighth row and column stays grid, the last at 120, so a cell's index never passes
      // 14. The rows from kLoupeSide down keep the grid colour as the ground for the text.
      if (oy < kLoupeSide && ox % kLoupeCell != 0 && oy % kLoupeCell != 0) {
        value = source[static_cast<std::size_t>(oy / kLoupeCell * kLoupeSpan + ox / kLoupeCell)];
      }
      frame[(at.y + oy) * kWidth + at.x + ox] = value;
    }
  }
  // The pointer's own pixel, framed in the text colour.
  const int cx = at.x + kLoupeSpan / 2 * kLoupeCell;
  // The centre cell begins 7 * 8 = 56 pixels in. The loop includes kLoupeCell because the frame
  // lies on the grid lines at both ends, 56 and 64.
  const int cy = at.y + kLoupeSpan / 2 * kLoupeCell;
  for (int i = 0; i <= kLoupeCell; ++i) {
    frame[cy * kWidth + cx + i] = frame[(cy + kLoupeCell) * kWidth + cx + i] = kLoupeTextColour;
    frame[(cy + i) * kWidth + cx] = frame[(cy + i) * kWidth + cx + kLoupeCell] = kLoupeTextColour;
  }
  // X,Y under the grid, in the machine's own font.
  const std::string text = std::to_string(x) + "," + std::to_string(y);
  for (std::size_t c = 0; c < text.size(); ++c) {
    const auto& glyph = pc::kFont8x14[static_cast<unsigned char>(text[c])];
    for (int row = 0; row < 14; ++row) {
      for (int bit = 0; bit < 8; ++bit) {
        if ((glyph[static_cast<std::size_t>(row)] >> (7 - bit) & 1) == 0) continue;
        const int px = at.x + 4 + static_cast<int>(c) * 8 + bit;
        if (px < at.x + at.w) frame[(at.y + kLoupeSide + 1 + row) * kWidth + px] = kLoupeTextColour;
      }
    }
  }
}

}  // namespace

// The driver's cursor over the frame (below).
void draw_cursor(const pc::MouseDriver& mouse, std::uint8_t* frame);

void compose(const pc::Ega& ega, const pc::MouseDriver& mouse, std::uint8_t* frame,
             Overlays overlays) {
  const std::uint32_t* cells = ega.cells();
  for (int i = 0; i < kFrameBytes / 8; ++i) {
    // Byte n of the word is plane n and gives bit n of the colour. Each byte of kSpread is 0 or 1,
    // so the shifts stay within their bytes: 0x80000080 makes the leftmost pixel 1 + 8 = 9.
    const std::uint32_t c = cells[i];
    const std::uint64_t pixels = kSpread[c & 0xFF] | kSpread[(c >> 8) & 0xFF] << 1 |
                                 kSpread[(c >> 16) & 0xFF] << 2 | kSpread[c >> 24] << 3;
    std::memcpy(frame + 8 * i, &pixels, sizeof pixels);
  }
  // Copied before the guides and the cursor are drawn, or they would show enlarged; the loupe
  // itself goes on last, over both.
  std::array<std::uint8_t, kLoupeSpan * kLoupeSpan> source{};
  if (overlays.loupe) source = loupe_source(frame, mouse.x(), mouse.y());
  if (overlays.guides) draw_guides(frame);
  draw_cursor(mouse, frame);
  if (overlays.loupe) draw_loupe(frame, source, mouse.x(), mouse.y(), overlays.keep_clear);
}

void draw_cursor(const pc::MouseDriver& mouse, std::uint8_t* frame) {
  if (!mouse.cursor_visible()) return;
  const pc::MouseCursorShape& shape = mouse.cursor_shape();
  for (std::size_t row = 0; row < kCursorSize; ++row) {
    // The hot spot lies on the pointer, so the shape can begin off the screen; what falls outside
    // is skipped.
    const int y = mouse.y() - shape.hot_y + static_cast<int>(row);
    if (y < 0 || y >= kHeight) continue;
    for (int column = 0; column < kCursorSize; ++column) {
      const int x = mouse.x() - shape.hot_x + column;
      if (x < 0 || x >= kWidth) continue;
      const int bit = 15 - column;
      // Each mask bit is widened to all four planes. Screen and cursor bits 1, 0 leave a picture
      // pixel as it is; 0, 0 gives colour 0; 0, 1 gives 15; 1, 1 inverts it, 6 to 9.
      const auto keep = static_cast<std::uint8_t>((shape.screen_mask[row] >> bit) & 1 ? 15 : 0);
      const auto flip = static_cast<std::uint8_t>((shape.cursor_mask[row] >> bit) & 1 ? 15 : 0);
      std::uint8_t& pixel = frame[y * kWidth + x];
      pixel = static_cast<std::uint8_t>((pixel & keep) ^ flip);
    }
  }
}

Box fit(Size out, std::int64_t shape_w, std::int64_t shape_h) {
  const std::int64_t out_w = std::max(out.w, 1);
  const std::int64_t out_h = std::max(out.h, 1);
  shape_w = std::max<std::int64_t>(shape_w, 1);
  shape_h = std::max<std::int64_t>(shape_h, 1);
  // As wide as `out` where the height that makes, to the nearest pixel, fits; else as tall.
  std::int64_t w = out_w;
  // Adding half the divisor rounds to the nearest. A 640 x 350 shape in 1000 x 500 would be 547
  // tall, so it becomes 914 x 500 instead, with 43 columns free on the left.
  std::int64_t h = (out_w * shape_h + shape_w / 2) / shape_w;
  if (h > out_h) {
    h = out_h;
    w = (out_h * shape_w + shape_h / 2) / shape_h;
  }
  w = std::clamp<std::int64_t>(w, 1, out_w);
  h = std::clamp<std::int64_t>(h, 1, out_h);
  return {static_cast<int>((out_w - w) / 2), static_cast<int>((out_h - h) / 2), static_cast<int>(w),
          static_cast<int>(h)};
}

namespace {

// The cut window at a whole scale: the picture, and the status line below it.
Size scaled_window(int scale, int shape_h) {
  // The text scale follows the picture's width, so the strip is 20 rows at scale 1 and 40 from
  // scale 2 on.
  return {kWidth * scale, shape_h * scale + status_height(status_text_scale(kWidth * scale))};
}

}  // namespace

WindowView window_size(int scale, bool four_by_three, Size room) {
  const int shape_h = four_by_three ? kAspectHeight : kHeight;
  // This first guess leaves out the status line; the loop steps down where the strip does not fit.
  // A 4:3 picture in 1280 x 980 starts at 2, needs 1000 rows, and ends at 1 with 640 x 500.
  if (scale <= 0) scale = std::max(1, std::min(room.w / kWidth, room.h / shape_h));
  for (int s = scale; s >= 1; --s) {
    const Size window = scaled_window(s, shape_h);
    if (window.w <= room.w && window.h <= room.h) return {window, s};
  }
  // Not even at scale 1: some columns or rows are left out, but never more than half.
  const Box picture = fit({room.w, room.h - status_height(1)}, kWidth, shape_h);
  const Size least = min_window_size(four_by_three, room);
  // Each side is raised to the least size on its own, so in a very small `room` the window can be
  // larger than the room.
  return {{std::max(picture.w, least.w), std::max(picture.h + status_height(1), least.h)}, 0};
}

Size min_window_size(bool four_by_three, Size room) {
  const int shape_h = four_by_three ? kAspectHeight : kHeight;
  const Size whole = scaled_window(1, shape_h);
  if (whole.w <= room.w && whole.h <= room.h) return whole;
  return {kWidth / 2, shape_h / 2 + status_height(1)};
}

ImageView image_view(int width, int height, int scale, Size room, bool tall_pixels) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  room = {std::max(room.w, 1), std::max(room.h, 1)};
  // Multiplying the sides by 350 and 480 keeps the tall pixels' shape in whole numbers: a 32 x 32
  // image at scale 10 becomes 320 x 439.
  const std::int64_t shape_w = std::int64_t{width} * (tall_pixels ? kHeight : 1);
  const std::int64_t shape_h = std::int64_t{height} * (tall_pixels ? kAspectHeight : 1);
  // A side of more than 320 pixels would give 0 and is held at 1; one of 8 would give 40 and is
  // held at 16.
  if (scale <= 0) scale = std::clamp(320 / std::max(width, height), 1, 16);
  for (int s = scale; s >= 1; --s) {
    const std::int64_t w = std::int64_t{width} * s;
    const std::int64_t h = (w * shape_h + shape_w / 2) / shape_w;
    if (w <= room.w && h <= room.h) return {{static_cast<int>(w), static_cast<int>(h)}, s};
  }
  const Box shrunk = fit(room, shape_w, shape_h);
  return {{shrunk.w, shrunk.h}, 0};
}

Layout::Layout(int out_w, int out_h, bool four_by_three, bool status_line) {
  const int shape_h = four_by_three ? kAspectHeight : kHeight;
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  int strip = 0;
  if (status_line) {
    // The larger text where the picture stays wide enough for it beside the taller strip.
    text_scale_ = 2;
    // On 1280 x 990 in 4:3, the 40-row strip leaves a picture 1267 wide, short of the 1280 the
    // larger text needs; with 20 rows the picture is 1280 x 960.
    strip = status_height(text_scale_);
    if (status_text_scale(fit({out_w, out_h - strip}, kWidth, shape_h).w) < 2) {
      text_scale_ = 1;
      strip = status_height(text_scale_);
    }
  }
  const Box p = fit({out_w, std::max(out_h - strip, 1)}, kWidth, shape_h);
  const int top = std::max(0, (out_h - p.h - strip) / 2);
  picture_ = {p.x, top, p.w, p.h};
  // The strip is cut at the output's bottom where too few rows are left for it.
  if (status_line) status_ = {p.x, top + p.h, p.w, std::max(0, std::min(strip, out_h - top - p.h))};
  const int w = p.w;
  const int h = p.h;
  // The extra entry at the end is the picture's width, so column_start(x + 1) holds for the last
  // column too. In a picture smaller than the screen neighbouring entries can be equal: that
  // column is not shown.
  for (int x = 0; x <= kWidth; ++x)
    columns_[static_cast<std::size_t>(x)] = first_showing(x, kWidth, w);
  for (int y = 0; y <= kHeight; ++y)
    rows_[static_cast<std::size_t>(y)] = first_showing(y, kHeight, h);
}

int Layout::screen_x(int out_x) const {
  return shown_by(std::clamp(out_x - picture_.x, 0, picture_.w - 1), kWidth, picture_.w);
}

int Layout::screen_y(int out_y) const {
  return shown_by(std::clamp(out_y - picture_.y, 0, picture_.h - 1), kHeight, picture_.h);
}

// `open` holds the rectangles that end on the row above. A changed run with exactly the same span
// takes one over and extends it; those left have ended and go to `done`. Equal frames give an
// empty list.
std::vector<CellRect> changed_cells(const std::uint8_t* before, const std::uint8_t* after) {
  std::vector<CellRect> done;
  std::vector<CellRect> open;  // rectangles that reach the previous row
  std::vector<CellRect> next;
  for (int y = 0; y < kHeight; ++y) {
    next.clear();
    const int row = y * kCellsPerRow;
    for (int c = 0; c < kCellsPerRow;) {
      if (cell_at(before, row + c) == cell_at(after, row + c)) {
        ++c;
        continue;
      }
      const int c0 = c;
      while (c < kCellsPerRow && cell_at(before, row + c) != cell_at(after, row + c)) ++c;
      const auto same_span = [&](const CellRect& r) { return r.c0 == c0 && r.c1 == c - 1; };
      if (const auto it = std::find_if(open.begin(), open.end(), same_span); it != open.end()) {
        next.push_back({c0, c - 1, it->y0, y});
        // Left in `open`, it would also go into `done` at its old height.
        open.erase(it);
      } else {
        next.push_back({c0, c - 1, y, y});
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    std::swap(open, next);
  }
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

// Width or height is 0 where a shrunk picture shows none of these cells.
Box output_box(const Layout& layout, const CellRect& cells) {
  const Box& picture = layout.picture();
  const int x0 = layout.column_start(8 * cells.c0);
  const int y0 = layout.row_start(cells.y0);
  return {picture.x + x0, picture.y + y0, layout.column_start(8 * (cells.c1 + 1)) - x0,
          layout.row_start(cells.y1 + 1) - y0};
}

void paint(const Layout& layout, const std::uint8_t* frame,
           const std::array<std::uint32_t, kFrameColours>& colours, const CellRect& cells,
           std::uint32_t* pixels, int pitch) {
  const Box& picture = layout.picture();
  const int first_x = 8 * cells.c0;
  const int end_x = 8 * (cells.c1 + 1);
  const int out_x0 = layout.column_start(first_x);
  const auto width = static_cast<std::size_t>(layout.column_start(end_x) - out_x0);
  if (width == 0) return;
  for (int y = cells.y0; y <= cells.y1; ++y) {
    const int r0 = layout.row_start(y);
    const int r1 = layout.row_start(y + 1);
    // No output row shows this screen row, so there is nothing to colour.
    if (r0 == r1) continue;
    std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(picture.y + r0) * pitch + picture.x;
    const std::uint8_t* source = frame + y * kWidth;
    for (int x = first_x; x < end_x; ++x) {
      std::fill(line + layout.column_start(x), line + layout.column_start(x + 1),
                colours[source[x]]);
    }
    // A screen row shown on several output rows is coloured once and then copied, over the cells'
    // own span only, so that the neighbours stay as they are.
    for (int r = r0 + 1; r < r1; ++r) {
      std::memcpy(line + static_cast<std::ptrdiff_t>(r - r0) * pitch + out_x0, line + out_x0,
                  width * sizeof(std::uint32_t));
    }
  }
}

}  // namespace screen
