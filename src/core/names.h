// NAME as the program holds it. A DOS program spells names in code page 437, so a name typed in
// UTF-8 is handed over in that code page when every letter of it has a place there, and the
// console shows it again as typed; the DOS files turn it back into the host's name. And when
// the picture is found under another case (moon finding MOON.PCX), the program is given the
// picture's own spelling, so that its icon is written beside it in that case (MOON.ICN) and
// one picture never gets two icons that differ only in case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/dos_files.h"

namespace core {

struct ProgramName {
  std::string host;        // the name on the host, in the picture's case where it was found
  std::string bytes;       // the same for the program's argv[1]
  pc::NameBytes spelling;  // how the DOS files read the program's names
  std::string picture;     // the picture's host path, where the program will look for it
  std::string icon;        // the icon's host path, before any link is followed
};

// The name for the program and the files that it stands for. `files` is set to the spelling.
ProgramName program_name(const std::string& typed, pc::DosFiles& files);

// The host path of another file of the name, NAME.EXTENSION beside the icon (the mask
// NAME.MSK), found as the program finds its own files. `files` is the one given to
// program_name.
std::string program_file(const ProgramName& name, const char* extension, const pc::DosFiles& files);

}  // namespace core
