// Why a file could not be opened, written or replaced, in plain words for stderr.
#pragma once

#include <string>

#include "pc/dos_files.h"

namespace host {

// "no such file or folder", "permission denied", "no space left on the device", ...
std::string reason(int error);

// "cannot replace 'ROSE.ICN': permission denied"
std::string describe(const pc::FileFailure& failure);

}  // namespace host
