// The host's disk as a DOS drive. A name that does not exist as written is looked up again
// without regard to case, one path component at a time, since a DOS user who types ROSE means
// the rose.pcx in front of them. Renaming a file over another replaces it the way a careful
// host program does: the new file takes the old one's permission bits, a symbolic link stays a
// link and the file that it names is replaced, and a file that the user may not write is
// refused as writing it in place would be. Other hard links of the old file keep the old
// contents. A file may also be served from memory under a name of the disk, for reading only:
// a picture converted from another format, of which nothing is written.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "disk/failure.h"
#include "disk/outputs.h"
#include "pc/drive.h"

namespace pc {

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
  // From now on `path` reads as `bytes`, whatever the disk holds there; it cannot be written,
  // removed or renamed. The bytes are shared, not copied: a run started again serves them anew.
  void serve(const std::string& path, std::shared_ptr<const std::string> bytes);

 private:
  [[nodiscard]] bool present(const std::string& path) const;
  // Puts a new file in place at `target`; or why not, leaving it where it was.
  std::optional<FileFailure> put_in_place(disk::NewFile& file, const std::string& target);

  std::map<std::string, disk::NewFile> new_files_;                    // by the paths they stand for
  std::map<std::string, std::shared_ptr<const std::string>> served_;  // by their paths
  disk::Outputs* outputs_ = nullptr;
};

}  // namespace pc
