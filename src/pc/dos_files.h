// DOS files: the streams that a program opens, reads, writes and closes, over a drive that
// finds the names and holds the files. The drive is the host's disk unless another is given.
//
// Why the last operation failed is kept, in the host's terms, for the host to tell the user.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/failure.h"
#include "disk/outputs.h"
#include "pc/drive.h"
#include "pc/host_disk.h"

namespace pc {

// Names as the program holds them: code page 437 bytes, which become UTF-8 on the host, or the
// host's own bytes for names that code page 437 cannot spell.
enum class NameBytes { cp437, host };

class DosFiles {
 public:
  DosFiles() = default;
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // fopen: modes r, w, a with optional +, b and x (create a new file only). A folder does not
  // open.
  DosFile* open(const char* name, const char* mode);
  int close(DosFile* file);  // 0, or -1 when the data could not all be stored
  std::size_t read(void* dst, std::size_t size, std::size_t count, DosFile* file);
  // The next byte, or -1 at the end or after an error. Pictures are read a byte at a time,
  // so this stays inline, and unlocked: a machine runs one program on one thread.
  static int get(DosFile* file) {
    const int ch = getc_unlocked(file->host);
    return ch != EOF ? ch : end_of_stream(file);
  }
  std::size_t write(const void* src, std::size_t size, std::size_t count, DosFile* file);
  int remove(const char* name);
  int rename(const char* from, const char* to);

  // What the run-time does when a program ends: flush and close what is still open.
  void close_all();
  // What DOS does after a run: drops the files that it created and did not finish when it was
  // cut short, puts them in place when it ended by itself.
  void discard_created() { drive_->discard_created(); }
  void finish_created();

  // Where the host's disk puts the new files of a run (see HostDisk).
  void send_outputs_to(disk::Outputs* outputs) { disk_.send_outputs_to(outputs); }
  // A file of the host's disk served from memory, for reading only (see HostDisk).
  void serve(const std::string& path, std::shared_ptr<const std::string> bytes) {
    disk_.serve(path, std::move(bytes));
  }
  // From now on names lead to `drive`, or with null to the host's disk again. Only while no
  // stream is open; the drive outlives the streams opened on it.
  void use_drive(Drive* drive);

  // The file on the drive that a DOS name stands for.
  [[nodiscard]] std::string resolve(const char* name) const;
  // The host spelling of a DOS name, before any lookup.
  [[nodiscard]] std::string host_name(const char* name) const;
  void set_name_bytes(NameBytes bytes) { name_bytes_ = bytes; }

  // Why the last operation that failed did, if one did.
  [[nodiscard]] const std::optional<FileFailure>& last_failure() const { return last_failure_; }

 private:
  static int end_of_stream(DosFile* file);
  void fail(FileFailure::Step step, const std::string& path, int error);

  HostDisk disk_;
  Drive* drive_ = &disk_;
  std::vector<std::unique_ptr<DosFile>> open_;
  NameBytes name_bytes_ = NameBytes::host;
  std::optional<FileFailure> last_failure_;
};

}  // namespace pc
