// The program, as the machine loads and runs it: every command and front end runs this one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/icon.h"
#include "pc/machine.h"

namespace core {

extern const pc::Program kGlyphcut;

// putimage's modes, numbered as the library numbers them.
enum class PutMode : std::int16_t { copy_put, xor_put, or_put, and_put, not_put };

// An image block (the bytes of an .ICN file) drawn by the program's own putimage, with its
// top-left pixel at (x, y).
struct Put {
  std::string block;
  int x = 0;
  int y = 0;
  PutMode mode = PutMode::copy_put;
};

// The screen as the program shows a picture, taken when it first asks where the mouse is: the
// planes, the palette registers, and whether anything of the picture was drawn. Before it is taken,
// the blocks of `puts` are drawn over it in turn, each from the program's heap, by the library that
// the program draws with. Then the run is switched off.
class ScreenAtSelection : public pc::FrontEnd {
 public:
  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;

  [[nodiscard]] bool taken() const { return !planes.empty(); }
  std::vector<Put> puts;
  Planes planes;
  std::array<std::uint8_t, 16> palette{};
  bool nothing_drawn = false;
  std::string put_failed;  // why a block could not be drawn; then nothing is taken
};

// Why a run that the program did not end saved nothing, for stderr; null for a run that the
// program ended.
const char* stopped_reason(pc::Ending ending);

}  // namespace core
