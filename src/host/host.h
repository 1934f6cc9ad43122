// The process: reads the host's options, builds the machine with its front end, runs the
// program on it and turns the program's end into the exit status.
#pragma once

#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

// The program, as the machine loads and runs it.
extern const pc::Program kGlyphcut;

int run(const std::vector<std::string>& args);

}  // namespace host
