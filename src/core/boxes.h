// The sprites on a picture, found for a sheet of boxes: each group of touching pixels that are
// not the background, as the box around it, in reading order; or, where the sprites sit on a
// regular grid or a grid is asked for, the grid's cells that hold them. The host prints the
// sheet that --sheet reads; the page may offer the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/icon.h"

namespace core {

// Corners inclusive, as a sheet line gives them.
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  [[nodiscard]] int width() const { return right - left + 1; }
  [[nodiscard]] int height() const { return bottom - top + 1; }
  bool operator==(const Box&) const = default;
};

// A picture as colour indices, `width` x `height`, top row first.
struct IndexImage {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> pixels;
  [[nodiscard]] int at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The colour indices of the screen's top-left `width` x `height` pixels.
std::vector<std::uint8_t> screen_indices(std::span<const std::uint32_t> planes, int width,
                                         int height);

// The part of the screen that a PCX's pixels land on when the program shows it, from the
// file's 128-byte header: the picture's own width and height, as far as each line's bytes
// reach and the screen goes. Zero by zero for a header too short to be one.
struct Area {
  int width = 0;
  int height = 0;
};
Area shown_area(std::string_view header);

// Cells `width` x `height`, one every `step_x` pixels across and `step_y` down, the first with
// its top-left corner at `left`, `top`.
struct Grid {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int step_x = 0;
  int step_y = 0;
};

// A grid asked for: cells `width` x `height` with `gap` pixels between them.
struct GridAsked {
  int width = 0;
  int height = 0;
  int gap = 0;
};

struct FindBoxes {
  std::optional<int> background;  // by default the colour of the picture's edge
  std::optional<GridAsked> grid;  // by default a grid only where the sprites sit on one
};

struct FoundBoxes {
  int background = 0;
  Box area;                  // where sprites were looked for: the picture, inside any frame
  bool framed = false;       // whether a frame around the sheet was left out
  std::vector<Box> sprites;  // in reading order
  std::optional<Grid> grid;  // the grid found, or asked for
  bool grid_found = false;   // found on its own, rather than asked for
  int crossing = 0;          // sprites that no one cell of the grid asked for holds
  std::vector<Box> boxes;    // the sheet's boxes: the sprites, or the cells that hold them
};

// The boxes of the sprites on `image`, which is at least 1 x 1.
FoundBoxes find_boxes(const IndexImage& image, const FindBoxes& asked);

// Whether a box fits in one image block.
inline bool fits_one_block(const Box& box) {
  return icon_block_size(box.width(), box.height()) <= kLargestBlock;
}

// The first part of the sheet's icon names for a picture's file name ("art/my-rose.PCX" gives
// "MY-ROSE"): its base up to the first dot, in upper case, with the letters, digits, '_' and
// '-' of it only; "BOX" where none is left.
std::string icon_stem(std::string_view picture);

// The sheet that --sheet reads: comment lines that say what was found on `picture` (named
// as the user gave it, shown as it is), then a line "NAMEnn X1,Y1,X2,Y2" for each box, named
// `stem` and a number counted from 01 (three digits from 100 boxes on, and so on), the stem cut
// so that each name has at most 8 letters. A box too large for one image block is there as a
// comment that says so, so that the sheet still runs.
std::string boxes_sheet(const FoundBoxes& found, const std::string& stem,
                        const std::string& picture);

}  // namespace core
