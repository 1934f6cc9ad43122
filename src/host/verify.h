// The image block of a box on the screen, as the program's getimage writes it to its file,
// and the proof of a saved icon: read back from the disk, it holds exactly the pixels of the
// box that the program says it captured, as the screen showed them when the selection began.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/ega.h"

namespace host {

// The screen as the adapter stores it: a word for each address of the visible screen, plane
// k in bits 8k to 8k+7.
using Planes = std::vector<std::uint32_t>;

// The icon file of the box (x1,y1)-(x2,y2), corners in any order, on the screen: the size
// words, the rows of planes 3 to 0, and two zero bytes. `rows` holds the screen's words from
// row `first_row` on, at least as far as the box's bottom row.
std::string image_block(std::span<const std::uint32_t> rows, int first_row, int x1, int y1, int x2,
                        int y2);

struct Verdict {
  bool verified = false;
  std::string says;  // for stderr: what was checked, or what differs
};

// `icon` is the file's bytes, `transcript` everything the program wrote to standard output
// (its capture line names the box). The screen that the icon must show is `screen` (the whole
// visible screen) with the words in `undo` put back, last first: the text that was drawn
// into it since the icon was captured.
Verdict verify_icon(const std::string& icon, const std::string& transcript,
                    std::span<const std::uint32_t> screen,
                    const std::vector<pc::Ega::Replaced>& undo = {});

// The same for a box that is known: x1, y1, x2, y2.
Verdict verify_box(const std::string& icon, const std::array<int, 4>& box,
                   std::span<const std::uint32_t> screen,
                   const std::vector<pc::Ega::Replaced>& undo = {});

}  // namespace host
