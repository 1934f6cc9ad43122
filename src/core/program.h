// The program, as the machine loads and runs it: every command and front end runs this one.
#pragma once

#include <array>
#include <cstdint>

#include "core/icon.h"
#include "pc/machine.h"

namespace core {

extern const pc::Program kGlyphcut;

// The screen as the program shows a picture, taken when it first asks where the mouse is: the
// planes, the palette registers, and whether anything was drawn. Then the run is switched off.
class ScreenAtSelection : public pc::FrontEnd {
 public:
  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override;

  [[nodiscard]] bool taken() const { return !planes.empty(); }
  Planes planes;
  std::array<std::uint8_t, 16> palette{};
  bool nothing_drawn = false;
};

// Why a run that the program did not end saved nothing, for stderr; null for a run that the
// program ended.
const char* stopped_reason(pc::Ending ending);

}  // namespace core
