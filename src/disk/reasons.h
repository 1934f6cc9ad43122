// Why a file could not be opened, written or replaced, in plain words for stderr.
#pragma once

#include <string>
#include <string_view>

#include "disk/failure.h"

namespace disk {

// "no such file or folder", "permission denied", "no space left on the device", ...
std::string reason(int error);

// "cannot replace 'ROSE.ICN': permission denied"
std::string describe(const FileFailure& failure);

// Text from outside (a file's line, a name) as it may be shown in a message: control bytes,
// an escape among them, are written as \xHH, so a message is never cut short by a NUL and
// never sends a terminal a sequence of its own.
std::string printable(std::string_view text);

}  // namespace disk
