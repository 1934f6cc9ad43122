#include "core/program.h"

#include "tool/main/glyphcut.h"

namespace core {

const pc::Program kGlyphcut{&glyphcut::load_program, &glyphcut::main};

const char* stopped_reason(pc::Ending ending) {
  switch (ending) {
    case pc::Ending::switched_off:
      return "the window was closed; nothing was saved";
    case pc::Ending::interrupted:
      return "interrupted; nothing was saved";
    case pc::Ending::input_ended:
      return "the scripted input ended while the program was still waiting for the mouse; "
             "nothing was saved";
    case pc::Ending::program:
      break;
  }
  return nullptr;
}

}  // namespace core
