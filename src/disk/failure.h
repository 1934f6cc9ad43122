// Why an operation on a host file failed: which step, on which file, and the host's error.
#pragma once

#include <string>

namespace disk {

struct FileFailure {
  // Not an errno: the file is a device, a FIFO or a socket, where a DOS disk has files.
  static constexpr int kNotARegularFile = 100000;

  enum class Step { open, create, write, close, replace, remove } step;
  std::string path;  // on the host
  int error;         // errno, or kNotARegularFile
  friend bool operator==(const FileFailure&, const FileFailure&) = default;
};

}  // namespace disk
