// The image block of a box on the screen, as the program's getimage writes it to its file,
// and the proof of a saved icon: read back from the disk, it holds exactly the pixels of the
// box that the program says it captured, as the screen showed them when the selection began.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/icon.h"
#include "pc/ega.h"

namespace core {

struct Verdict {
  bool verified = false;
  std::string says;  // for stderr: what was checked, or what differs
};

// The box (x1, y1, x2, y2) that the program's last capture line in `transcript` names.
std::optional<std::array<int, 4>> captured_box(const std::string& transcript);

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

}  // namespace core
