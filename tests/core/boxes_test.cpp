// The sprites found on pictures drawn here with known boxes, and the sheet made of them.
#include "core/boxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pc/hardware.h"
#include "tool/pcx_fixture.h"

namespace core {

// Test messages show a box as a sheet line gives it.
void PrintTo(const Box& b, std::ostream* out) {
  *out << b.left << "," << b.top << "," << b.right << "," << b.bottom;
}

namespace {

// A picture with one byte per pixel, row after row from the top. Drawing changes the bytes in
// place, so a later shape covers an earlier one where they meet.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  Canvas(int w, int h, int fill)
      : width(w),
        height(h),
        pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
               static_cast<std::uint8_t>(fill)) {}
  // Coordinates are not checked: x must be below width and y below height. On a canvas 60 wide,
  // (30, 5) is byte 5 * 60 + 30 = 330.
  void dot(int x, int y, int colour) {
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour);
  }
  // All four edges belong to the box, so {0, 0, 39, 9} paints 40 x 10 pixels. A box whose right is
  // less than its left paints nothing.
  void fill(const Box& b, int colour) {
    for (int y = b.top; y <= b.bottom; ++y) {
      for (int x = b.left; x <= b.right; ++x) dot(x, y, colour);
    }
  }
  // Four fills one pixel thick, leaving the inside as it was. The corners are painted twice, in
  // the same colour.
  void outline(const Box& b, int colour) {
    fill({b.left, b.top, b.right, b.top}, colour);
    fill({b.left, b.bottom, b.right, b.bottom}, colour);
    fill({b.left, b.top, b.left, b.bottom}, colour);
    fill({b.right, b.top, b.right, b.bottom}, colour);
  }
  [[nodiscard]] IndexImage image() const { return {width, height, pixels}; }
};

// A picture and what is on it, as drawn.
struct Drawn {
  Canvas canvas;
  std::vector<Box> boxes;  // the sheet's, in reading order
  // The colour find_boxes must report as the ground, which differs from the canvas's first fill
  // when a frame is drawn.
  int background = 0;
  bool framed = false;
  // Empty when the sprites must not be taken for a grid.
  std::optional<Grid> grid;
  // How many sprites must be reported as not lying within one cell.
  int crossing = 0;
};

// Sprites in cells of 16 x 16, 4 pixels apart, from (left, top): 4 across, 10 in all, of
// many sizes, each centred across its cell and standing on its bottom, the largest filling it.
Drawn sheet_on_grid(int left, int top, int background) {
  Drawn d{Canvas(100, 80, background), {}, background};
  for (int i = 0; i < 10; ++i) {
    // Cells begin every 20 pixels, 16 of cell and 4 of gap. With left 6 and top 4, i = 5 is column
    // 1 of row 1: 26,24 to 41,39.
    const Box cell{left + i % 4 * 20, top + i / 4 * 20, left + i % 4 * 20 + 15,
                   top + i / 4 * 20 + 15};
    // Widths run from 16 down to 13 and heights from 16 down to 12, with different periods. Only i
    // = 0 is 16 x 16, and it is what shows the full size of a cell.
    const int width = 16 - i % 4, height = 16 - i % 5;
    // The division rounds down, so an odd spare pixel falls on the right: a width of 13 leaves 3,
    // 1 before the sprite and 2 after it.
    const int from = cell.left + (16 - width) / 2;
    // Colours 1 to 10, so no sprite vanishes into a ground of 0 or 11, the two that the cases use.
    d.canvas.fill({from, cell.bottom - height + 1, from + width - 1, cell.bottom}, 1 + i);
    // The whole cell is expected, not the sprite's own smaller box.
    d.boxes.push_back(cell);
  }
  d.grid = Grid{left, top, 16, 16, 20, 20};
  return d;
}

// One picture and what is asked about it. The lambdas capture nothing and so convert to plain
// function pointers; each picture is drawn only when the test reaches its case.
struct BoxCase {
  const char* what;
  Drawn (*draw)();
  FindBoxes asked;
};

// An empty last member asks for nothing special, so find_boxes must work out the background and
// the grid itself.
const BoxCase kBoxCases[] = {
    {"rows are boxes that cross one scan line, each read from the left",
     [] {
       Drawn d{Canvas(80, 60, 0), {}, 0};
       // A row on one baseline, the tallest in the middle; then a row whose right sprite
       // starts higher than its left one.
       for (const Box& b : {Box{10, 20, 19, 29}, Box{30, 5, 39, 29}, Box{50, 15, 59, 29},
                            Box{5, 40, 14, 49}, Box{40, 35, 49, 45}}) {
         d.canvas.fill(b, 9);
         d.boxes.push_back(b);
       }
       return d;
     },
     {}},
    {"pixels that touch, at a side or only at a corner, are one sprite",
     [] {
       Drawn d{Canvas(60, 40, 0), {}, 0};
       // These two blocks differ in colour and meet between x = 11 and x = 12, so one box, 2,2 to
       // 21,15, must cover both.
       d.canvas.fill({2, 2, 11, 11}, 4);
       d.canvas.fill({12, 6, 21, 15}, 5);  // beside the first
       d.canvas.dot(30, 5, 3);
       d.canvas.dot(31, 6, 3);
       d.canvas.dot(32, 7, 14);  // corner to corner
       d.canvas.dot(40, 5, 2);
       d.canvas.dot(42, 5, 2);  // a pixel apart: two
       d.boxes = {{2, 2, 21, 15}, {30, 5, 32, 7}, {40, 5, 40, 5}, {42, 5, 42, 5}};
       return d;
     },
     {}},
    {"a group inside another's box is part of it; boxes that only overlap are two",
     [] {
       Drawn d{Canvas(120, 60, 0), {}, 0};
       d.canvas.outline({5, 5, 35, 35}, 6);  // a ring with a dot in its hole
       d.canvas.dot(20, 20, 6);
       d.canvas.fill({40, 5, 42, 35}, 7);  // a U with a dot in it
       d.canvas.fill({40, 33, 60, 35}, 7);
       d.canvas.fill({58, 5, 60, 35}, 7);
       d.canvas.fill({49, 10, 51, 12}, 8);
       d.canvas.fill({70, 10, 72, 40}, 9);  // two Ls whose boxes overlap
       d.canvas.fill({70, 38, 100, 40}, 9);
       d.canvas.fill({80, 20, 110, 22}, 10);
       d.canvas.fill({108, 20, 110, 50}, 10);
       // The dot in the U touches none of its strokes, yet lies within 40,5 to 60,35 and gets no
       // box of its own. The two Ls share the area 80,20 to 100,40, but neither box contains the
       // other, so both stay.
       d.boxes = {{5, 5, 35, 35}, {40, 5, 60, 35}, {70, 10, 100, 40}, {80, 20, 110, 50}};
       return d;
     },
     {}},
    {"the background is the colour of most of the edge, where sprites touch it",
     [] {
       Drawn d{Canvas(50, 30, 7), {}, 7};
       // The three sprites take 11, 11 and 25 of the 156 edge pixels. The other 109 keep colour 7,
       // which therefore wins.
       d.canvas.fill({0, 10, 5, 20}, 0);
       d.canvas.fill({20, 0, 30, 8}, 12);
       d.canvas.fill({20, 12, 44, 29}, 0);
       d.boxes = {{20, 0, 30, 8}, {0, 10, 5, 20}, {20, 12, 44, 29}};
       return d;
     },
     {}},
    {"a frame around the sheet is left out, and the ground inside it is the background",
     [] {
       Drawn d{Canvas(60, 40, 8), {}, 1, true};
       // What remains of the frame is two pixels of colour 8 and, within them, one pixel of colour
       // 4; the ground starts at 3,3.
       d.canvas.fill({2, 2, 57, 37}, 4);  // a frame of two colours
       d.canvas.fill({3, 3, 56, 36}, 1);
       // The same colour as the outer frame, but apart from it, so it must still count as a
       // sprite.
       d.canvas.fill({10, 10, 20, 20}, 8);
       d.canvas.fill({30, 12, 40, 30}, 0);
       d.boxes = {{10, 10, 20, 20}, {30, 12, 40, 30}};
       return d;
     },
     {}},
    {"--background: the frame is left out even where sprites touch its inside",
     [] {
       Drawn d{Canvas(60, 40, 8), {}, 0, true};
       d.canvas.fill({1, 1, 58, 38}, 0);
       // This sprite touches the frame at the top and left, and the next one touches it at x = 59.
       // Joined by touch alone, both would become one group with the frame.
       d.canvas.fill({1, 1, 10, 10}, 3);
       d.canvas.fill({20, 5, 58, 20}, 5);
       d.boxes = {{1, 1, 10, 10}, {20, 5, 58, 20}};
       return d;
     },
     {.background = 0}},
    {"--background: the colour asked for, not the edge's",
     [] {
       Drawn d{Canvas(40, 30, 2), {}, 2};
       // With its twin at the bottom this gives colour 6 116 of the 136 edge pixels, so 2 can be
       // the background only because it was asked for.
       d.canvas.fill({0, 0, 39, 9}, 6);  // the top edge and beyond: a sprite
       d.canvas.fill({0, 20, 39, 29}, 6);
       d.canvas.fill({10, 12, 12, 14}, 9);
       d.boxes = {{0, 0, 39, 9}, {10, 12, 12, 14}, {0, 20, 39, 29}};
       return d;
     },
     {.background = 2}},
    {"a picture of one colour has no sprites",
     [] {
       return Drawn{Canvas(30, 20, 9), {}, 9};
     },
     {}},
    {"a box too large for one image block is found all the same",
     [] {
       Drawn d{Canvas(pc::kScreenWidth, pc::kScreenHeight, 0), {}, 0};
       // An outline of 600 x 330 pixels. Finding it does not depend on whether a block can hold
       // it; the sheet deals with that later.
       d.canvas.outline({20, 10, 619, 339}, 3);
       d.canvas.fill({625, 5, 630, 9}, 3);
       d.boxes = {{625, 5, 630, 9}, {20, 10, 619, 339}};
       return d;
     },
     {}},
    {"sprites on a grid give its cells", [] { return sheet_on_grid(6, 4, 0); }, {}},
    {"sprites on a grid from the corner, on a ground of colour 11",
     [] { return sheet_on_grid(0, 0, 11); },
     {}},
    {"a strip of frames of many widths, centred in their cells on one baseline",
     [] {
       Drawn d{Canvas(200, 50, 0), {}, 0};
       const int widths[] = {10, 14, 24, 18, 12, 20, 16};
       for (int i = 0; i < 7; ++i) {
         // Cells are 24 wide with no gap, starting at x = 3. Every width is even, so the centring
         // is exact: a width of 10 leaves 7 pixels on each side.
         const int w = widths[i], left = 3 + 24 * i + (24 - w) / 2;
         d.canvas.fill({left, 40 - w, left + w - 1, 40}, 2 + i);
         d.boxes.push_back({3 + 24 * i, 16, 3 + 24 * i + 23, 40});
       }
       // With no gap and a single row, the steps equal the cell's width and height.
       d.grid = Grid{3, 16, 24, 25, 24, 25};
       return d;
     },
     {}},
    {"sprites here and there are no grid",
     [] {
       Drawn d{Canvas(120, 80, 0), {}, 0};
       for (const Box& b : {Box{5, 5, 14, 14}, Box{40, 8, 49, 20}, Box{100, 6, 107, 13},
                            Box{33, 50, 50, 70}, Box{70, 40, 81, 47}}) {
         d.canvas.fill(b, 5);
       }
       d.boxes = {
           {5, 5, 14, 14}, {40, 8, 49, 20}, {100, 6, 107, 13}, {70, 40, 81, 47}, {33, 50, 50, 70}};
       return d;
     },
     {}},
    {"two sprites alike are no grid",
     [] {
       Drawn d{Canvas(60, 30, 0), {}, 0};
       d.canvas.fill({5, 5, 14, 14}, 5);
       d.canvas.fill({25, 5, 34, 14}, 5);
       // Equal size and one shared line are not enough for a grid here; each sprite keeps its own
       // box.
       d.boxes = {{5, 5, 14, 14}, {25, 5, 34, 14}};
       return d;
     },
     {}},
    {"--grid: the cells that hold anything, from the corner",
     [] {
       Drawn d = sheet_on_grid(0, 0, 0);
       // Column 4 of row 3, which begins at 80,60. One pixel is enough to have the whole cell
       // listed, last in reading order.
       d.canvas.dot(85, 65, 15);  // alone in a cell
       d.boxes.push_back({80, 60, 95, 75});
       // Cells end at x = 95 and y = 75, so this pixel is in the gap. It adds no box but counts as
       // crossing.
       d.canvas.dot(98, 78, 15);  // between cells
       d.crossing = 1;
       return d;
     },
     {.grid = GridAsked{16, 16, 4}}},
    {"--grid that is not the sheet's says how many sprites lie across its cells",
     [] {
       Drawn d = sheet_on_grid(0, 0, 0);
       d.grid = Grid{0, 0, 9, 9, 9, 9};
       d.boxes.clear();
       for (int row = 0; row < 9; ++row) {
         for (int column = 0; column < 12; ++column) {
           const Box cell{9 * column, 9 * row, std::min(9 * column + 8, 99),
                          std::min(9 * row + 8, 79)};
           // A cell is expected as soon as one of its pixels differs from the background, 0, even
           // when it holds only a part of a sprite.
           bool holds = false;
           for (int y = cell.top; y <= cell.bottom; ++y) {
             for (int x = cell.left; x <= cell.right; ++x) {
               holds = holds || d.canvas.image().at(x, y) != 0;
             }
           }
           if (holds) d.boxes.push_back(cell);
         }
       }
       d.crossing = 10;  // each sprite is wider than a cell
       return d;
     },
     {.grid = GridAsked{9, 9, 0}}},
    {"--grid inside a frame starts at the frame's inside, and the picture's edge cuts cells",
     [] {
       Drawn d{Canvas(50, 30, 14), {}, 0, true};
       d.canvas.fill({1, 1, 48, 28}, 0);
       d.canvas.fill({3, 3, 8, 8}, 2);
       d.canvas.fill({25, 15, 30, 18}, 2);
       d.canvas.fill({46, 24, 47, 26}, 2);
       // From 1,1 in steps of 11, columns start at 1, 12, 23, 34 and 45, and rows at 1, 12 and 23.
       // The last cell would reach 54,32 but stops at 48,28, the last pixel within the frame.
       d.boxes = {{1, 1, 10, 10}, {23, 12, 32, 21}, {45, 23, 48, 28}};
       d.grid = Grid{1, 1, 10, 10, 11, 11};
       return d;
     },
     {.grid = GridAsked{10, 10, 1}}},
};

// The checks are EXPECTs, so one wrong result does not hide the others, and the trace names the
// picture at fault.
TEST(FindBoxes, FindsTheBoxesOfPicturesDrawnWithThem) {
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.what);
    const Drawn d = c.draw();
    const FoundBoxes found = find_boxes(d.canvas.image(), c.asked);
    EXPECT_EQ(found.boxes, d.boxes);
    EXPECT_EQ(found.background, d.background);
    EXPECT_EQ(found.framed, d.framed);
    EXPECT_EQ(found.grid.has_value(), d.grid.has_value());
    // Whether a grid exists was compared just above; this guard keeps an empty optional from being
    // read when the two disagree.
    if (found.grid && d.grid) {
      const Grid &g = *found.grid, &want = *d.grid;
      // Compared as one list, so a failure shows all six numbers of both grids.
      EXPECT_EQ(std::vector<int>({g.left, g.top, g.width, g.height, g.step_x, g.step_y}),
                std::vector<int>(
                    {want.left, want.top, want.width, want.height, want.step_x, want.step_y}));
    }
    EXPECT_EQ(found.crossing, d.crossing);
  }
}

// The sheet's lines that name a box, "NAME X1,Y1,X2,Y2", with "# " before those that are
// comments; every other line must be a comment.
std::vector<std::string> box_lines(const std::string& sheet) {
  std::vector<std::string> lines;
  std::istringstream in(sheet);
  for (std::string line; std::getline(in, line);) {
    // The two searches agree when a line has one space or none, so a line outside the comments can
    // have at most one space.
    EXPECT_TRUE(line.starts_with("#") || line.find(' ') == line.rfind(' ')) << line;
    const std::string text = line.starts_with("# ") ? line.substr(2) : line;
    const std::size_t space = text.find(' ');
    // One space and three commas tell a box from prose once the comment mark is removed. The line
    // is kept with its mark, so callers can see which boxes are commented out.
    if (space != std::string::npos && space == text.rfind(' ') &&
        std::count(text.begin(), text.end(), ',') == 3) {
      lines.push_back(line);
    }
  }
  return lines;
}

// Builds a line in the form box_lines returns. For a box that must be commented out, the caller
// puts "# " in front.
std::string sheet_line(const std::string& name, const Box& b) {
  return name + " " + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
         std::to_string(b.right) + "," + std::to_string(b.bottom);
}

TEST(BoxesSheet, NamesTheBoxesInReadingOrderAndCommentsOutWhatNoBlockHolds) {
  Canvas canvas(pc::kScreenWidth, pc::kScreenHeight, 0);
  const Box big{20, 10, 619, 339}, small{625, 5, 630, 9};
  canvas.outline(big, 3);
  canvas.fill(small, 3);
  const FoundBoxes found = find_boxes(canvas.image(), {});
  // The expected text below holds only if the big box does not fit, so there is no point in going
  // on otherwise.
  ASSERT_FALSE(fits_one_block(big));
  const std::string sheet = boxes_sheet(found, "ABCDEFGHIJ", "art/big.PCX");
  EXPECT_EQ(box_lines(sheet), (std::vector<std::string>{sheet_line("ABCDEF01", small),
                                                        "# " + sheet_line("ABCDEF02", big)}));
  // A row of 600 pixels takes 75 bytes in each of 4 planes, so 330 rows with 6 bytes around them
  // need 99006, more than 65535.
  const std::string why = "# too large for one image block (600 x 330 pixels need " +
                          std::to_string(icon_block_size(600, 330)) + " bytes; one holds 65535)";
  // Searched for together with the start of the next line, so the reason must stand directly above
  // the box it explains.
  EXPECT_NE(sheet.find(why + ":\n# ABCDEF02 "), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("'art/big.PCX'"), std::string::npos) << sheet;
}

TEST(BoxesSheet, NumbersHaveAsManyDigitsAsTheLastNeedsAndTheStemMakesRoom) {
  struct Count {
    int boxes;
    const char* first;
    const char* last;
  };
  // Names stay at 8 characters. Up to 99 boxes use two digits after six letters, 100 boxes three
  // after five, and 1000 boxes four after four.
  for (const Count& c : {Count{1, "ROSEPI01", "ROSEPI01"}, Count{99, "ROSEPI01", "ROSEPI99"},
                         Count{100, "ROSEP001", "ROSEP100"}, Count{1000, "ROSE0001", "ROSE1000"}}) {
    FoundBoxes found;
    // Boxes of one pixel, 640 to a line, so that no two are equal: number 999 is at 359,1.
    for (int i = 0; i < c.boxes; ++i) found.boxes.push_back({i % 640, i / 640, i % 640, i / 640});
    const auto lines = box_lines(boxes_sheet(found, "ROSEPICTURE", "ROSE.PCX"));
    // Must stop here on a mismatch, since front and back of an empty list are undefined.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.boxes));
    EXPECT_EQ(lines.front(), sheet_line(c.first, found.boxes.front()));
    EXPECT_EQ(lines.back(), sheet_line(c.last, found.boxes.back()));
  }
}

TEST(IconStem, IsThePicturesBaseInUpperCaseWithTheLettersOfANameOnly) {
  // The directory goes first, so its dots do not count, and the name ends at its first dot.
  // Hyphens and underscores stay, while spaces and letters outside ASCII are dropped. When nothing
  // is left, the stem is BOX.
  const std::pair<const char*, const char*> cases[] = {{"art/my-rose.PCX", "MY-ROSE"},
                                                       {"sprites.PCX", "SPRITES"},
                                                       {"a.b.PCX", "A"},
                                                       {"my sprites_2.PCX", "MYSPRITES_2"},
                                                       {"café.PCX", "CAF"},
                                                       {"日本.PCX", "BOX"},
                                                       {"dir.v2/x", "X"}};
  for (const auto& [picture, stem] : cases) EXPECT_EQ(icon_stem(picture), stem) << picture;
}

TEST(ShownArea, IsThePicturesOwnAsTheProgramDrawsIt) {
  struct AreaCase {
    const char* what;
    fixture::Header header;
    int width;
    int height;
  };
  // Sides are the last coordinate minus the first plus 1, in 16 bits: 5 - 10 + 1 is 65532. The
  // width is then held to 640 and to 8 pixels for each byte of a line, so 8 bytes show 64 of 100
  // columns; the height is held to 350.
  const AreaCase cases[] = {
      {"smaller than the screen", {.xmax = 319, .ymax = 199, .bytes_per_line = 40}, 320, 200},
      {"an odd width", {.xmax = 100, .ymax = 9, .bytes_per_line = 14}, 101, 10},
      {"larger than the screen", {.xmax = 1023, .ymax = 767, .bytes_per_line = 128}, 640, 350},
      {"lines shorter than the width", {.xmax = 99, .ymax = 9, .bytes_per_line = 8}, 64, 10},
      {"from 10 to 5: 65532 of each",
       {.xmin = 10, .ymin = 10, .xmax = 5, .ymax = 5, .bytes_per_line = 80},
       640,
       350},
      {"65536 columns, which 16 bits count as 0", {.xmax = 65535, .ymax = 9}, 0, 10},
  };
  for (const AreaCase& c : cases) {
    const fixture::Bytes bytes = c.header.bytes();
    const Area area = shown_area(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(area.width, c.width) << c.what;
    EXPECT_EQ(area.height, c.height) << c.what;
  }
  // A PCX header has 128 bytes. One byte fewer must give a width of 0.
  EXPECT_EQ(shown_area(std::string(127, '\0')).width, 0);
}

TEST(ScreenIndices, ArePlane0To3AsBits0To3WithTheLeftmostPixelInBit7) {
  std::mt19937 random(18);
  // Each word holds eight neighbouring pixels, with plane 0 in its lowest byte and plane 3 in its
  // highest. The fixed seed makes every run the same.
  std::vector<std::uint32_t> planes(pc::kBytesPerRow * pc::kScreenHeight);
  for (std::uint32_t& word : planes) word = static_cast<std::uint32_t>(random());
  // 203 is no multiple of 8 and is narrower than the screen, so the last byte is used only in
  // part, and the step between rows differs between the source, kBytesPerRow, and the result,
  // width.
  const int width = 203, height = 7;
  const auto pixels = screen_indices(planes, width, height);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        // The shift binds tighter than the mask. For x = 10 this takes byte 1 of the row, and the
        // next statement takes its bit 5.
        const std::uint32_t byte =
            planes[static_cast<std::size_t>(y * pc::kBytesPerRow + x / 8)] >> (8 * plane) & 0xFF;
        colour |= static_cast<int>(byte >> (7 - x % 8) & 1) << plane;
      }
      ASSERT_EQ(pixels[static_cast<std::size_t>(y * width + x)], colour) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace core
