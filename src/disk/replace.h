// An existing file put in place of another by the rules of the one way out (disk/outputs.h):
// the old file's permission bits stay, a symbolic link stays a link and the file that it names
// is replaced, and what may not be replaced is refused. Across file systems the bytes are copied
// into a new file beside the target, which then replaces it.
#pragma once

#include <optional>
#include <string>

#include "disk/failure.h"

namespace disk {

// Puts the finished host file `source` in place of `target`. Returns why it could not,
// leaving `target` as it was.
std::optional<FileFailure> replace_file(const std::string& source, const std::string& target);

}  // namespace disk
