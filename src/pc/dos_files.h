// DOS files: the streams that a program opens, reads, writes and closes, over a drive that
// finds the names and holds the files. The drive is the host's disk unless another is given.
//
// On the host's disk a name that does not exist as written is looked up again without regard
// to case, one path component at a time, since a DOS user who types ROSE means the rose.pcx in
// front of them. Renaming a file over another replaces it the way a careful host program does:
// the new file takes the old one's permission bits, a symbolic link stays a link and the file
// that it names is replaced, and a file that the user may not write is refused as writing it
// in place would be. Other hard links of the old file keep the old contents.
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

namespace pc {

// Names as the program holds them: code page 437 bytes, which become UTF-8 on the host, or the
// host's own bytes for names that code page 437 cannot spell.
enum class NameBytes { cp437, host };

// Puts the finished host file `source` in place of `target` by the rules above. Returns why
// it could not, leaving `target` as it was.
std::optional<FileFailure> replace_file(const std::string& source, const std::string& target);

// The host's disk. A new file lives beside its name under a name of its own until it is put in
// place, under that name or another: with an Outputs, as one of its targets, which the host
// puts in place with the rest of its run's files; without, at once.
class HostDisk final : public Drive {
 public:
  [[nodiscard]] std::string resolve(const std::string& name) const override;
  int open(DosFile& file, const std::string& mode) override;
  int remove(const std::string& path) override;
  std::optional<FileFailure> rename(const std::string& from, const std::string& to) override;
  void discard_created() override;
  std::optional<FileFailure> finish_created() override;

  void send_outputs_to(disk::Outputs* outputs) { outputs_ = outputs; }

 private:
  [[nodiscard]] bool present(const std::string& path) const;
  // Puts a new file in place at `target`; or why not, leaving it where it was.
  std::optional<FileFailure> put_in_place(disk::NewFile& file, const std::string& target);

  std::map<std::string, disk::NewFile> new_files_;  // by the paths they stand for
  disk::Outputs* outputs_ = nullptr;
};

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
