// The program, as the machine loads and runs it: every command and front end runs this one.
#pragma once

#include "pc/machine.h"

namespace core {

extern const pc::Program kGlyphcut;

// Why a run that the program did not end saved nothing, for stderr; null for a run that the
// program ended.
const char* stopped_reason(pc::Ending ending);

}  // namespace core
