// DOS files over host files. A name that does not exist as written is looked up again
// without regard to case, one path component at a time, since a DOS user who types ROSE
// means the rose.pcx in front of them. Faults can be switched on to test what a program
// does when a disk fills up or a close fails.
//
// Renaming a file over another replaces it the way a careful host program does: the new file
// takes the old one's permission bits, a symbolic link stays a link and the file that it
// names is replaced, and a file that the user may not write is refused as writing it in place
// would be. Other hard links of the old file keep the old contents.
//
// Why the last operation failed is kept, in the host's terms, for the host to tell the user.
//
// Files can live in memory instead, for runs that must leave the disk alone (the fuzz targets):
// a flat set of names, matched as on the host, where renaming moves the contents and nothing
// else about a file is kept.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/failure.h"
#include "disk/outputs.h"

namespace pc {

struct DosFile {
  std::FILE* host = nullptr;
  std::unique_ptr<char[]> buffer;  // the stream's, when it is not stdio's own
  std::string path;
  bool writable = false;
  bool error = false;
  bool eof = false;
};

// Names as the program holds them: code page 437 bytes, which become UTF-8 on the host, or the
// host's own bytes for names that code page 437 cannot spell.
enum class NameBytes { cp437, host };

using FileFailure = disk::FileFailure;

struct FileFaults {
  std::optional<std::uint64_t> write_budget;  // bytes that may still be written, then "disk full"
  bool fail_close = false;
  bool fail_rename = false;
  bool fail_open_for_write = false;
};

// Puts the finished host file `source` in place of `target` by the rules above. Returns why
// it could not, leaving `target` as it was.
std::optional<FileFailure> replace_file(const std::string& source, const std::string& target);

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
  // Removes the files that opens for writing created and that were not renamed since: what a
  // run that was cut short leaves half done.
  void discard_created();
  // Puts the files that a finished run created and left under their first names in place.
  void finish_created();

  // A new file lives beside its name under a name of its own until it is put in place, under
  // that name or another: with `outputs`, as one of its targets, which the host puts in place
  // with the rest of its run's files; without, at once.
  void send_outputs_to(disk::Outputs* outputs) { outputs_ = outputs; }

  // The host path that a DOS name stands for.
  [[nodiscard]] std::string resolve(const char* name) const;
  // The host path of a DOS name as it is written, before any lookup.
  [[nodiscard]] std::string host_name(const char* name) const;
  void set_name_bytes(NameBytes bytes) { name_bytes_ = bytes; }

  // From now on names stand for files in memory, not on the host: `files`, name -> contents,
  // and whatever the program creates beside them.
  void use_memory(const std::map<std::string, std::string>& files);
  // The contents of a file in memory, or null when there is none of that name.
  [[nodiscard]] const std::string* memory_file(const std::string& name) const;
  [[nodiscard]] std::vector<std::string> memory_names() const;  // in byte order

  // Why the last operation that failed did, if one did.
  [[nodiscard]] const std::optional<FileFailure>& last_failure() const { return last_failure_; }

  FileFaults& faults() { return faults_; }
  [[nodiscard]] std::size_t open_count() const { return open_.size(); }
  [[nodiscard]] std::uint32_t opened() const { return opened_; }
  [[nodiscard]] std::uint32_t closed() const { return closed_; }

 private:
  static int end_of_stream(DosFile* file);
  void fail(FileFailure::Step step, const std::string& path, int error);
  [[nodiscard]] bool present(const std::string& path) const;
  std::FILE* open_in_memory(const std::string& path, const std::string& mode);

  std::vector<std::unique_ptr<DosFile>> open_;
  std::vector<std::string> created_;                // names in memory
  std::map<std::string, disk::NewFile> new_files_;  // on the host, by the paths they stand for
  disk::Outputs* outputs_ = nullptr;
  // Puts a new file in place at `target`; or why not, leaving it where it was.
  std::optional<FileFailure> put_in_place(disk::NewFile& file, const std::string& target);
  FileFaults faults_;
  NameBytes name_bytes_ = NameBytes::host;
  std::optional<FileFailure> last_failure_;
  bool in_memory_ = false;
  // Shared with the streams open on them, so that a file removed while open keeps its
  // contents for them, as on the host.
  std::map<std::string, std::shared_ptr<std::string>> memory_;
  std::uint32_t opened_ = 0;
  std::uint32_t closed_ = 0;
};

}  // namespace pc
