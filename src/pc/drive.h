// Where the machine's DOS names lead: the host's disk (pc/dos_files.h) or a drive in memory
// (pc/memory_drive.h). DosFiles keeps the program's streams and asks its drive to find names,
// to open the files behind them, to remove and rename them, and at the end of a run to finish
// or drop the files that the run created.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "disk/failure.h"

namespace pc {

using FileFailure = disk::FileFailure;

// A stream open on a drive, as the program holds it.
struct DosFile {
  std::FILE* host = nullptr;
  std::unique_ptr<char[]> buffer;  // the stream's, when it is not stdio's own
  std::string path;                // the name on its drive
  bool writable = false;
  bool error = false;
  bool eof = false;
};

class Drive {
 public:
  Drive() = default;
  virtual ~Drive() = default;
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  // The file that a name stands for: the name itself when there is such a file, else the
  // first in byte order that matches it without regard to case, else the name as it is.
  [[nodiscard]] virtual std::string resolve(const std::string& name) const = 0;
  // Opens `file.path`, a resolved name, as fopen does with `mode`: r, w or a, then + and b,
  // and x for a new file only; sets `file.host`, and `file.buffer` when the stream uses one of
  // its own. Returns 0, or why it did not open (an errno).
  virtual int open(DosFile& file, const std::string& mode) = 0;
  // Removes the file at a resolved name. Returns 0, or the errno.
  virtual int remove(const std::string& path) = 0;
  // Renames the file that `from` stands for to what `to` stands for, replacing any file
  // there. Returns why it could not, leaving both as they were.
  virtual std::optional<FileFailure> rename(const std::string& from, const std::string& to) = 0;
  // Drops the files that opens for writing created and that were not renamed since: what a
  // run that was cut short leaves half done.
  virtual void discard_created() = 0;
  // Puts the files that a finished run created and left under their first names in place.
  // Returns why the last of them that could not be was not.
  virtual std::optional<FileFailure> finish_created() = 0;
};

}  // namespace pc
