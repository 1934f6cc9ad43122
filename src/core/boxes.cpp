#include "core/boxes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "pc/hardware.h"
#include "tool/pcx/pcx.h"

namespace core {
namespace {

// ---- The background, and a frame around the sheet

// Calls f(x, y) for each pixel of ring d: the outline of the rectangle d pixels inside `a`.
// False when the rectangle is empty.
template <typename F>
bool for_ring(const Box& a, int d, F f) {
  const int l = a.left + d, t = a.top + d, r = a.right - d, b = a.bottom - d;
  if (l > r || t > b) return false;
  for (int x = l; x <= r; ++x) {
    f(x, t);
    if (b != t) f(x, b);
  }
  for (int y = t + 1; y < b; ++y) {
    f(l, y);
    if (r != l) f(r, y);
  }
  return true;
}

struct Ground {
  int background = 0;
  int frame = 0;  // rings of the picture's edge that are a frame, not the sheet
};

// The background is the colour that fills most of the picture's edge, the lower index where
// two fill as much. A frame around the sheet would be the edge's colour, though, and the
// sheet inside it one huge sprite; so where the picture's outer rings are each all one colour
// but not all the same one (a frame's lines, then the sheet's own ground), down to a ring that
// is not all one colour (where the sprites begin), the innermost of those rings gives the
// background, and the rings of other colours outside it are a frame that is left out. Rings
// that are all one colour down to the middle are a picture, not a frame around one.
Ground ground(const IndexImage& image, std::optional<int> asked) {
  const Box whole{0, 0, image.width - 1, image.height - 1};
  std::vector<int> uniform;  // the colour of each outer ring that is all one colour
  bool sprites_reached = false;
  for (int d = 0;; ++d) {
    int colour = -1;
    bool one = true;
    const bool ring = for_ring(whole, d, [&](int x, int y) {
      const int c = image.at(x, y);
      if (colour < 0) colour = c;
      one = one && c == colour;
    });
    if (!ring) break;
    if (!one) {
      sprites_reached = true;
      break;
    }
    uniform.push_back(colour);
  }
  Ground g;
  if (asked) {
    g.background = *asked;
  } else if (sprites_reached && std::any_of(uniform.begin(), uniform.end(),
                                            [&](int c) { return c != uniform.front(); })) {
    g.background = uniform.back();
  } else {
    int count[16] = {};
    for_ring(whole, 0, [&](int x, int y) { ++count[image.at(x, y) & 15]; });
    g.background = static_cast<int>(std::max_element(count, count + 16) - count);
  }
  if (sprites_reached) {
    for (std::size_t d = 0; d < uniform.size(); ++d) {
      if (uniform[d] != g.background) g.frame = static_cast<int>(d) + 1;
    }
  }
  return g;
}

// ---- Groups of touching pixels

// The box around each group of pixels in `area` that are not the background and touch one
// another, across corners too.
std::vector<Box> groups(const IndexImage& image, const Box& area, int background) {
  const auto w = static_cast<std::size_t>(area.width());
  const auto h = static_cast<std::size_t>(area.height());
  std::vector<bool> seen(w * h);
  std::vector<std::pair<int, int>> stack;
  std::vector<Box> boxes;
  const auto at = [&](int x, int y) {
    return static_cast<std::size_t>(y - area.top) * w + static_cast<std::size_t>(x - area.left);
  };
  for (int y0 = area.top; y0 <= area.bottom; ++y0) {
    for (int x0 = area.left; x0 <= area.right; ++x0) {
      if (seen[at(x0, y0)] || image.at(x0, y0) == background) continue;
      Box box{x0, y0, x0, y0};
      seen[at(x0, y0)] = true;
      stack.emplace_back(x0, y0);
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
        for (int ny = std::max(y - 1, area.top); ny <= std::min(y + 1, area.bottom); ++ny) {
          for (int nx = std::max(x - 1, area.left); nx <= std::min(x + 1, area.right); ++nx) {
            if (seen[at(nx, ny)] || image.at(nx, ny) == background) continue;
            seen[at(nx, ny)] = true;
            stack.emplace_back(nx, ny);
          }
        }
      }
      boxes.push_back(box);
    }
  }
  return boxes;
}

bool contains(const Box& outer, const Box& inner) {
  return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
         inner.bottom <= outer.bottom;
}

// A group whose box lies wholly inside another's is part of that sprite: the dot in a ring's
// hole, an eye apart from its face, the letters in a sign. Boxes that only overlap stay two
// sprites, each whole in its box, as a person drew them side by side. The outer box does not
// grow, so one pass over the boxes, largest first, is enough; each box is looked for only
// among the kept boxes over its top-left corner, which a bucket of the area lists.
std::vector<Box> merge_nested(std::vector<Box> boxes, const Box& area) {
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
    return a.width() * a.height() > b.width() * b.height();
  });
  constexpr int kBucket = 16;
  const int columns = (area.width() + kBucket - 1) / kBucket;
  const int rows = (area.height() + kBucket - 1) / kBucket;
  std::vector<std::vector<std::size_t>> buckets(static_cast<std::size_t>(columns * rows));
  const auto bucket = [&](int x, int y) -> std::vector<std::size_t>& {
    return buckets[static_cast<std::size_t>((y - area.top) / kBucket * columns +
                                            (x - area.left) / kBucket)];
  };
  std::vector<Box> kept;
  for (const Box& box : boxes) {
    const auto& over = bucket(box.left, box.top);
    if (std::any_of(over.begin(), over.end(),
                    [&](std::size_t k) { return contains(kept[k], box); })) {
      continue;
    }
    for (int y = box.top; y <= box.bottom;
         y = (y - area.top) / kBucket * kBucket + kBucket + area.top) {
      for (int x = box.left; x <= box.right;
           x = (x - area.left) / kBucket * kBucket + kBucket + area.left) {
        bucket(x, y).push_back(kept.size());
      }
    }
    kept.push_back(box);
  }
  return kept;
}

// Top to bottom, then left to right. A row is the boxes that all cross one scan line: taken
// by their tops, a box joins the row while its top is not below the bottom of any box in it,
// so sprites of a row drawn on one baseline, or centred on one line, or of many heights, are
// one row whatever their tops, and a box below them all starts the next.
std::vector<Box> reading_order(std::vector<Box> boxes) {
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
    return std::pair(a.top, a.left) < std::pair(b.top, b.left);
  });
  for (std::size_t start = 0; start < boxes.size();) {
    std::size_t end = start + 1;
    for (int floor = boxes[start].bottom; end < boxes.size() && boxes[end].top <= floor; ++end) {
      floor = std::min(floor, boxes[end].bottom);
    }
    std::sort(boxes.begin() + static_cast<std::ptrdiff_t>(start),
              boxes.begin() + static_cast<std::ptrdiff_t>(end), [](const Box& a, const Box& b) {
                return std::pair(a.left, a.top) < std::pair(b.left, b.top);
              });
    start = end;
  }
  return boxes;
}

// ---- A grid

int floor_div(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Cells along one axis: `cell` pixels, one every `step`, cell 0 from `origin`.
struct AxisFit {
  int origin = 0;
  int cell = 0;
  int step = 0;
  [[nodiscard]] int index(int at) const { return floor_div(at - origin, step); }
};

// The spans [first, last] of the sprites along one axis of an area that starts at `from` and
// is `size` long: the cells, smallest step first, that hold each span whole, with as few
// pixels as hold them all at one place in their cells. Sprites on a grid are drawn at one
// place in their cells: their first pixels at one offset, or their last, or centred (to half
// a pixel); and a sheet leaves no row or column of cells empty between its first and its
// last. Sprites placed anyhow fit some grid too, which these rules leave out; a cell more
// than twice the longest span is no grid of these sprites either. At most `most` fits.
std::vector<AxisFit> axis_fits(const std::vector<std::pair<int, int>>& spans, int from, int size,
                               std::size_t most) {
  int longest = 0;
  for (const auto& [first, last] : spans) longest = std::max(longest, last - first + 1);
  std::vector<AxisFit> fits;
  std::vector<int> covered, crossed;
  for (int step = longest; step <= size && fits.size() < most; ++step) {
    const auto p = static_cast<std::size_t>(step);
    // How many spans cover each place in the cell, and cross each edge between two places
    // (edge b lies before place b), from differences, wrapping at the step.
    covered.assign(p + 1, 0);
    crossed.assign(p + 1, 0);
    const auto add = [p](std::vector<int>& counts, std::size_t start, std::size_t length) {
      if (length == 0) return;
      start %= p;
      ++counts[start];
      if (start + length <= p) {
        --counts[start + length];
      } else {
        --counts[p];
        ++counts[0];
        --counts[start + length - p];
      }
    };
    for (const auto& [first, last] : spans) {
      const auto place = static_cast<std::size_t>((first - from) % step);  // spans lie past `from`
      const auto length = static_cast<std::size_t>(last - first + 1);
      add(covered, place, length);
      add(crossed, place + 1, length - 1);
    }
    for (std::size_t i = 1; i <= p; ++i) {
      covered[i] += covered[i - 1];
      crossed[i] += crossed[i - 1];
    }
    // The cell starts after the longest run of places that no span covers; where every
    // place is covered, at the first edge that no span crosses.
    std::size_t gap = 0, gap_end = 0;
    for (std::size_t i = 0, run = 0; i < 2 * p && run < p; ++i) {
      run = covered[i % p] == 0 ? run + 1 : 0;
      if (run > gap) {
        gap = run;
        gap_end = i;
      }
    }
    std::size_t start = (gap_end + 1) % p;
    if (gap == 0) {
      start = p;
      for (std::size_t b = 0; b < p && start == p; ++b) {
        if (crossed[b] == 0) start = b;
      }
      if (start == p) continue;
    }
    AxisFit fit{from + static_cast<int>(start), step - static_cast<int>(gap), step};
    if (fit.cell > 2 * longest) continue;
    std::vector<int> used, firsts, lasts, middles;
    for (const auto& [first, last] : spans) {
      const int index = fit.index(first);
      const int offset = first - fit.origin - index * step;
      used.push_back(index);
      firsts.push_back(offset);
      lasts.push_back(offset + last - first);
      middles.push_back(2 * offset + last - first);
    }
    const auto spread = [](const std::vector<int>& v) {
      const auto [low, high] = std::minmax_element(v.begin(), v.end());
      return *high - *low;
    };
    if (spread(firsts) != 0 && spread(lasts) != 0 && spread(middles) > 1) continue;
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    if (used.back() - used.front() + 1 != static_cast<int>(used.size())) continue;
    fit.origin += used.front() * step;
    fits.push_back(fit);
  }
  return fits;
}

// Two sprites fit some grid wherever they are; three or more that sit on one say so.
constexpr std::size_t kFewestOnAGrid = 3;

// The grid that the sprites sit on, one to a cell, if they do: the finest that holds them.
std::optional<Grid> found_grid(const std::vector<Box>& sprites, const Box& area) {
  if (sprites.size() < kFewestOnAGrid) return std::nullopt;
  std::vector<std::pair<int, int>> across, down;
  for (const Box& b : sprites) {
    across.emplace_back(b.left, b.right);
    down.emplace_back(b.top, b.bottom);
  }
  constexpr std::size_t kTries = 4;
  const auto xs = axis_fits(across, area.left, area.width(), kTries);
  const auto ys = axis_fits(down, area.top, area.height(), kTries);
  for (std::size_t sum = 0; sum + 1 < xs.size() + ys.size(); ++sum) {
    for (std::size_t i = 0; i <= sum && i < xs.size(); ++i) {
      if (sum - i >= ys.size()) continue;
      const AxisFit& x = xs[i];
      const AxisFit& y = ys[sum - i];
      std::vector<std::pair<int, int>> cells;
      for (const Box& b : sprites) cells.emplace_back(y.index(b.top), x.index(b.left));
      std::sort(cells.begin(), cells.end());
      if (std::adjacent_find(cells.begin(), cells.end()) != cells.end()) continue;
      return Grid{x.origin, y.origin, x.cell, y.cell, x.step, y.step};
    }
  }
  return std::nullopt;
}

// The cells of `grid` that `holds` says hold something, in reading order, each cut to the area.
template <typename Holds>
std::vector<Box> cells_of(const Grid& grid, const Box& area, Holds holds) {
  std::vector<Box> cells;
  const int columns = floor_div(area.right - grid.left, grid.step_x) + 1;
  const int rows = floor_div(area.bottom - grid.top, grid.step_y) + 1;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int left = grid.left + column * grid.step_x, top = grid.top + row * grid.step_y;
      const Box cell{std::max(left, area.left), std::max(top, area.top),
                     std::min(left + grid.width - 1, area.right),
                     std::min(top + grid.height - 1, area.bottom)};
      if (cell.left <= cell.right && cell.top <= cell.bottom && holds(cell)) {
        cells.push_back(cell);
      }
    }
  }
  return cells;
}

}  // namespace

std::vector<std::uint8_t> screen_indices(std::span<const std::uint32_t> planes, int width,
                                         int height) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t word =
          planes[static_cast<std::size_t>(y * pc::kBytesPerRow + x / 8)] >> (7 - x % 8);
      pixels.push_back(static_cast<std::uint8_t>((word & 1) | (word >> 7 & 2) | (word >> 14 & 4) |
                                                 (word >> 21 & 8)));
    }
  }
  return pixels;
}

Area shown_area(std::string_view header) {
  if (header.size() < glyphcut::kPcxHeaderSize) return {};
  std::uint8_t raw[glyphcut::kPcxHeaderSize];
  std::memcpy(raw, header.data(), sizeof raw);
  const glyphcut::PcxHeader h = glyphcut::decode_pcx_header(raw);
  // The program's own sums, in 16 bits (lines 10 to 5 are 65532 lines); each line's bytes
  // land at the start of a screen row, and rows past the screen's last are not shown.
  const auto width = static_cast<std::uint16_t>(h.xmax - h.xmin + 1);
  const auto height = static_cast<std::uint16_t>(h.ymax - h.ymin + 1);
  return {std::min({int{width}, 8 * int{h.bytes_per_line}, pc::kScreenWidth}),
          std::min(int{height}, pc::kScreenHeight)};
}

FoundBoxes find_boxes(const IndexImage& image, const FindBoxes& asked) {
  FoundBoxes found;
  const Ground g = ground(image, asked.background);
  found.background = g.background;
  found.framed = g.frame > 0;
  found.area = {g.frame, g.frame, image.width - 1 - g.frame, image.height - 1 - g.frame};
  found.sprites =
      reading_order(merge_nested(groups(image, found.area, found.background), found.area));
  if (asked.grid) {
    const GridAsked& a = *asked.grid;
    // The cells start at the sheet's top-left corner, where sheets are drawn from: the
    // picture's, or the first pixel inside its frame.
    const Grid grid{found.area.left, found.area.top,  a.width,
                    a.height,        a.width + a.gap, a.height + a.gap};
    found.grid = grid;
    // The cells that hold a pixel that is not the background; and the sprites that no one
    // cell holds whole tell the user that the grid is not the sheet's.
    found.boxes = cells_of(grid, found.area, [&](const Box& cell) {
      for (int y = cell.top; y <= cell.bottom; ++y) {
        for (int x = cell.left; x <= cell.right; ++x) {
          if (image.at(x, y) != found.background) return true;
        }
      }
      return false;
    });
    for (const Box& s : found.sprites) {
      const int column = floor_div(s.left - grid.left, grid.step_x);
      const int row = floor_div(s.top - grid.top, grid.step_y);
      const Box cell{grid.left + column * grid.step_x, grid.top + row * grid.step_y,
                     grid.left + column * grid.step_x + grid.width - 1,
                     grid.top + row * grid.step_y + grid.height - 1};
      if (!contains(cell, s)) ++found.crossing;
    }
    return found;
  }
  found.grid = found_grid(found.sprites, found.area);
  if (found.grid) {
    found.grid_found = true;
    found.boxes = cells_of(*found.grid, found.area, [&](const Box& cell) {
      return std::any_of(found.sprites.begin(), found.sprites.end(),
                         [&](const Box& s) { return contains(cell, s); });
    });
  } else {
    found.boxes = found.sprites;
  }
  return found;
}

std::string icon_stem(std::string_view picture) {
  std::string_view base = picture.substr(picture.rfind('/') + 1);  // npos + 1: no folder
  base = base.substr(0, base.find('.'));
  std::string stem;
  for (const char c : base) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80 && (std::isalnum(u) != 0 || c == '_' || c == '-')) {
      stem += static_cast<char>(std::toupper(u));
    }
  }
  return stem.empty() ? "BOX" : stem;
}

std::string boxes_sheet(const FoundBoxes& found, const std::string& stem,
                        const std::string& picture) {
  const auto n = [](int value) { return std::to_string(value); };
  const auto corner = [&](int x, int y) { return n(x) + "," + n(y); };
  const Box& a = found.area;
  const std::string not_background = "not colour " + n(found.background);
  std::string text = "# Sprites on '" + picture + "': groups of touching pixels that are " +
                     not_background + ".\n";
  if (found.framed) {
    text += "# A frame around the sheet is left out: the sprites were looked for from " +
            corner(a.left, a.top) + " to " + corner(a.right, a.bottom) + ".\n";
  }
  if (found.grid) {
    const Grid& g = *found.grid;
    const std::string cells = n(g.width) + " x " + n(g.height);
    if (found.grid_found) {
      text += "# The " + n(static_cast<int>(found.sprites.size())) +
              " sprites sit on a grid, one to a cell: each box is a cell of " + cells +
              ", one every " + n(g.step_x) + " pixels across and " + n(g.step_y) + " down from " +
              corner(g.left, g.top) + ".\n";
    } else {
      text += "# Each box is a cell of " + cells + ", " + n(g.step_x - g.width) +
              " pixels apart, from " + corner(g.left, g.top) + ", that holds pixels that are " +
              not_background + ".\n";
    }
    if (found.crossing > 0) {
      text += "# " + n(found.crossing) + " of the " + n(static_cast<int>(found.sprites.size())) +
              " sprites lie across the cells' edges or between cells: the grid may not be the "
              "sheet's.\n";
    }
  }
  const std::size_t digits =
      std::max<std::size_t>(2, n(static_cast<int>(found.boxes.size())).size());
  const std::string cut = stem.substr(0, 8 - std::min<std::size_t>(digits, 8));
  for (std::size_t i = 0; i < found.boxes.size(); ++i) {
    const Box& b = found.boxes[i];
    std::string number = n(static_cast<int>(i) + 1);
    number.insert(0, digits - number.size(), '0');
    const std::string line =
        cut + number + " " + corner(b.left, b.top) + "," + corner(b.right, b.bottom) + "\n";
    if (fits_one_block(b)) {
      text += line;
    } else {
      text += "# too large for one image block (" + n(b.width()) + " x " + n(b.height()) +
              " pixels need " + std::to_string(icon_block_size(b.width(), b.height())) +
              " bytes; one holds " + std::to_string(kLargestBlock) + "):\n# " + line;
    }
  }
  return text;
}

}  // namespace core
