// A drive in memory, for runs that must leave the host's disk alone (the fuzz targets, the web
// page): a flat set of names, matched as on the host, where renaming moves the contents and
// nothing else about a file is kept. A file removed while a stream is open on it keeps its
// contents for that stream, as on the host.
//
// It can be made to fail as a real disk does, to see what a program does then: it fills up,
// refuses new files, or fails a close or a rename. A write reaches the drive at once, so a drive
// that fills up fails the write that filled it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/drive.h"

namespace pc {

struct FileFaults {
  std::optional<std::uint64_t> write_budget;  // bytes that may still be written, then "disk full"
  bool fail_close = false;                    // of a stream open for writing
  bool fail_rename = false;
  bool fail_open_for_write = false;
};

class MemoryDrive : public Drive {
 public:
  // A drive that holds `files`, name -> contents.
  explicit MemoryDrive(const std::map<std::string, std::string>& files = {});

  [[nodiscard]] std::string resolve(const std::string& name) const override;
  int open(DosFile& file, const std::string& mode) override;
  int remove(const std::string& path) override;
  std::optional<FileFailure> rename(const std::string& from, const std::string& to) override;
  void discard_created() override;
  std::optional<FileFailure> finish_created() override;

  // The contents of a file, or null when there is none of that name.
  [[nodiscard]] const std::string* file(const std::string& name) const;
  [[nodiscard]] std::vector<std::string> names() const;  // in byte order
  // The streams open on the drive: a file in use, as a drive's owner sees it.
  [[nodiscard]] std::size_t open_streams() const { return open_streams_; }

  FileFaults& faults() { return faults_; }

 private:
  // Shared with the streams open on them, so that a file removed while open keeps its
  // contents for them.
  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::vector<std::string> created_;  // by opens, and not renamed since
  FileFaults faults_;
  std::size_t open_streams_ = 0;
};

}  // namespace pc
