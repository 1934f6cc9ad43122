#include "core/program.h"

#include "tool/main/glyphcut.h"

namespace core {

const pc::Program kGlyphcut{&glyphcut::load_program, &glyphcut::main};

pc::Pump ScreenAtSelection::pump(pc::Machine& machine, pc::Wait why, bool idle) {
  static_cast<void>(idle);
  if (why == pc::Wait::key) return pc::Pump::no_more_input;
  const pc::Ega& ega = *machine.ega();
  planes.assign(ega.cells(), ega.cells() + pc::kBytesPerRow * pc::kScreenHeight);
  palette = ega.palette_registers();
  nothing_drawn = !ega.written_since_clear();
  return pc::Pump::switched_off;
}

const char* stopped_reason(pc::Ending ending) {
  switch (ending) {
    case pc::Ending::switched_off:
      return "the window was closed; nothing was saved";
    case pc::Ending::interrupted:
      return "interrupted; nothing was saved";
    case pc::Ending::input_ended:
      return "the scripted input ended while the program was still waiting for the mouse; "
             "nothing was saved";
    case pc::Ending::abandoned:
      return "the box was abandoned; nothing was saved";
    case pc::Ending::left:
      return "Escape was pressed; nothing was saved";
    case pc::Ending::program:
      break;
  }
  return nullptr;
}

}  // namespace core
