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

struct Size {
  int w, h;
  friend bool operator==(const Size&, const Size&) = default;
};

// The window's size for a scale (0: the largest whole scale that fits `room`, at least 1) and
// a shape: 4:3 as the original monitor showed the screen, pixels taller than wide, or square.
Size window_size(int scale, bool four_by_three, Size room);

// How the icon viewer shows an image of width x height in `room`: each pixel a square of
// `scale` window pixels, the one asked for (0: about 320 pixels along the longer side) or the
// largest that fits if that does not; or, where even scale 1 does not fit, shrunk to fit with
// its shape kept, some rows or columns left out (scale 0).
struct ImageView {
  Size window;
  int scale;
  friend bool operator==(const ImageView&, const ImageView&) = default;
};
ImageView image_view(int width, int height, int scale, Size room);

// Where the screen lies in an output of out_w x out_h pixels: as large as fits with its shape
// kept, centred, the rest left black; each output pixel shows its nearest screen pixel.
class Layout {
 public:
  Layout() : Layout(pc::kScreenWidth, pc::kScreenHeight, false) {}
  Layout(int out_w, int out_h, bool four_by_three);

  [[nodiscard]] const Box& picture() const { return picture_; }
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
