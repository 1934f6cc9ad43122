// What the window and the page show, without SDL or a browser: the screen as colour indices
// with the mouse driver's cursor over it, where the 640 x 350 screen lies in the output, and
// which parts of it changed since the last frame.
//
// A frame is one byte a pixel, 640 x 350, top row first. Frames are compared in cells of
// eight pixels, the bytes of video memory, so that a moving box costs a few thin rectangles
// and a still screen costs nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/ega.h"
#include "pc/front_end.h"
#include "pc/mouse_driver.h"

namespace screen {

inline constexpr int kFrameBytes = pc::kScreenWidth * pc::kScreenHeight;
inline constexpr int kCellsPerRow = pc::kBytesPerRow;

struct Box {
  int x, y, w, h;
  friend bool operator==(const Box&, const Box&) = default;
};

struct Size {
  int w, h;
  friend bool operator==(const Size&, const Size&) = default;
};

// What the window may draw over the picture, never into video memory. Their pixels take
// frame values past the 16 colour indices.
struct Overlays {
  bool guides = false;         // a dotted line on every 8th column: where each byte of a row begins
  bool loupe = false;          // the pixels around the pointer, enlarged, with a grid and X,Y
  Box keep_clear{0, 0, 0, 0};  // the box being pulled, which the loupe does not cover
};
inline constexpr std::uint8_t kGuideColour = 16;
inline constexpr std::uint8_t kLoupeGridColour = 17;
inline constexpr std::uint8_t kLoupeTextColour = 18;
inline constexpr std::size_t kFrameColours = 19;

// The loupe: kLoupeSpan x kLoupeSpan screen pixels around the pointer, each kLoupeCell - 1
// output pixels square inside a one-pixel grid, and the pointer's X,Y in a line below.
inline constexpr int kLoupeSpan = 15;
inline constexpr int kLoupeCell = 8;
inline constexpr int kLoupeSide = kLoupeSpan * kLoupeCell + 1;
inline constexpr int kLoupeHeight = kLoupeSide + 16;

// Where the loupe goes for a pointer at x, y: below and to the right of it, or on whichever
// side there is room and it covers nothing of `keep_clear`, always wholly on the screen.
Box loupe_place(int x, int y, const Box& keep_clear = {0, 0, 0, 0});

// Whether the screen is whole, to be shown: the program hides the cursor while it erases and
// redraws its box, and polls in between; a program that waits for a key, or has polled an
// unchanged screen for a while, has finished drawing.
inline bool frame_is_whole(pc::Wait why, bool idle, const pc::MouseDriver& mouse) {
  return why == pc::Wait::key || idle || mouse.cursor_visible();
}

// The planes as colour indices into `frame` (kFrameBytes), then the driver's cursor over
// them while the driver shows it: its screen mask ANDed and its cursor mask XORed into every
// plane of the pixels under it, as a driver does on this adapter. Then the overlays asked
// for; the loupe enlarges the picture without the cursor.
void compose(const pc::Ega& ega, const pc::MouseDriver& mouse, std::uint8_t* frame,
             Overlays overlays = {});

// The 4:3 monitor showed the 350 rows as tall as 480 columns: each pixel 480/350 as tall as
// wide.
inline constexpr int kAspectHeight = pc::kScreenWidth * 3 / 4;

// The window's status line, a strip below the picture: one line in the machine's 8 x 14 font,
// each font pixel a square of the text scale, with a margin of kStatusMargin font pixels.
inline constexpr int kStatusMargin = 3;
inline constexpr int status_height(int text_scale) { return (14 + 2 * kStatusMargin) * text_scale; }
// Twice the font's size once the picture is twice the screen's width, as at scale 2.
inline constexpr int status_text_scale(int picture_w) {
  return picture_w >= 2 * pc::kScreenWidth ? 2 : 1;
}

// The largest box with the shape shape_w : shape_h that fits `out`, centred in it.
Box fit(Size out, std::int64_t shape_w, std::int64_t shape_h);

// The cut window's size for a scale and a shape (4:3 as the original monitor showed the
// screen, pixels taller than wide, or square), with the status line below the picture: the
// scale asked for where it fits `room`; else, or for scale 0, the largest whole scale that
// does; where even scale 1 does not, the shape as large as fits, but never below
// min_window_size (scale 0).
struct WindowView {
  Size window;
  int scale;
  friend bool operator==(const WindowView&, const WindowView&) = default;
};
WindowView window_size(int scale, bool four_by_three, Size room);

// The smallest the cut window may be made: what shows every column of the screen, with the
// status line; or, on a desktop with less room than that, the screen at half its pixels.
Size min_window_size(bool four_by_three, Size room);

// How the icon viewer shows an image of width x height in `room`: each pixel `scale` window
// pixels wide and as tall (with `tall_pixels`, 480/350 of that, as the cut window shows the
// screen), the scale asked for (0: about 320 pixels along the longer side) or the largest
// that fits if that does not; or, where even scale 1 does not fit, shrunk to fit with its
// shape kept, some rows or columns left out (scale 0).
struct ImageView {
  Size window;
  int scale;
  friend bool operator==(const ImageView&, const ImageView&) = default;
};
ImageView image_view(int width, int height, int scale, Size room, bool tall_pixels);

// Where the screen lies in an output of out_w x out_h pixels: as large as fits with its shape
// kept, centred, the rest left black; each output pixel shows its nearest screen pixel. With
// `status_line`, the strip for it is set aside below the picture, as wide as the picture, the
// two centred together.
class Layout {
 public:
  Layout() : Layout(pc::kScreenWidth, pc::kScreenHeight, false) {}
  Layout(int out_w, int out_h, bool four_by_three, bool status_line = false);

  [[nodiscard]] const Box& picture() const { return picture_; }
  // The status line's strip; empty without one.
  [[nodiscard]] const Box& status() const { return status_; }
  [[nodiscard]] int text_scale() const { return text_scale_; }
  // The first output column (relative to the picture) of screen column x, 0-640; the columns
  // of x are column_start(x) up to column_start(x + 1). Likewise for rows, 0-350.
  [[nodiscard]] int column_start(int x) const { return columns_[static_cast<std::size_t>(x)]; }
  [[nodiscard]] int row_start(int y) const { return rows_[static_cast<std::size_t>(y)]; }

  // The screen pixel that an output pixel shows, clamped to the screen: a pointer over the
  // black border, or outside the window while a drag holds it, stays on the screen's edge.
  [[nodiscard]] int screen_x(int out_x) const;
  [[nodiscard]] int screen_y(int out_y) const;

 private:
  Box picture_;
  Box status_{0, 0, 0, 0};
  int text_scale_ = 1;
  std::array<int, pc::kScreenWidth + 1> columns_{};
  std::array<int, pc::kScreenHeight + 1> rows_{};
};

// Changed cells: columns c0-c1 of cells, rows y0-y1, both inclusive.
struct CellRect {
  int c0, c1, y0, y1;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The cells that differ between two frames, rows with the same changed span merged into one
// rectangle, so that a box's edges come out as a few rectangles.
std::vector<CellRect> changed_cells(const std::uint8_t* before, const std::uint8_t* after);

// The output pixels that show `cells`, in output coordinates.
Box output_box(const Layout& layout, const CellRect& cells);

// Paints the screen pixels of `cells` from `frame` into 32-bit output pixels, `pitch` pixels
// a row, in the colours of the 16 indices and of the overlays.
void paint(const Layout& layout, const std::uint8_t* frame,
           const std::array<std::uint32_t, kFrameColours>& colours, const CellRect& cells,
           std::uint32_t* pixels, int pitch);

}  // namespace screen
