// The one way out for every file that GLYPHCUT writes: an icon, a sheet's icons, a screenshot,
// a PNG of an icon. A run names all of its inputs and targets first, and a target is refused
// before anything is written when it is the same file as an input or as another target (device
// and inode after links; names found without regard to case, as the program finds its files),
// when it names a DOS device, or when the user may not replace it.
//
// Each target is then written into a new file beside it, created exclusively, every write
// checked, and can be read back through that file's own descriptor, so a proof reads what was
// written and never waits on whatever a name leads to by then. Only when every file is written
// are they put in place, all together: the old file's permission bits are kept, a link stays a
// link and the file that it names is replaced, and a failure on the way puts back what was
// already replaced. Signals that arrive meanwhile wait until the last file is in place.
//
// Until then every new file is listed where a signal handler can remove it
// (discard_pending_files), so that a process that must end at once leaves nothing behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "disk/failure.h"
#include "disk/paths.h"

namespace disk {

// Removes every new file that is not in place yet. Async-signal-safe: for a handler that ends
// the process at once, or for a display that went away.
void discard_pending_files() noexcept;

// A new file beside the file that it will replace, created exclusively under a name of its own
// (the target's name and ".glyphcut-" and six random characters), so that a file left behind by
// a killed process never stands in the way of a later one. It is removed when dropped, unless
// it was put in place.
class NewFile {
 public:
  // Creates the file in the folder of `target`, a host path whose links were followed. Its
  // permission bits are those that any new file gets here.
  static std::variant<NewFile, FileFailure> create(const std::string& target);

  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  [[nodiscard]] const std::string& path() const;
  // The file's own descriptor, open for reading and writing until close_descriptor.
  [[nodiscard]] int descriptor() const { return fd_; }
  // Appends all of `bytes`, or says why not (the step is write, the path `shown`).
  std::optional<FileFailure> write(std::string_view bytes, const std::string& shown);
  // What the file holds, at most `limit` bytes, read through its descriptor.
  [[nodiscard]] std::string read_back(std::size_t limit) const;
  void close_descriptor();
  // Renames the file to `target`, which must not exist yet unless `replace`; from then on it is
  // no longer new. Returns 0 or the error.
  int rename_to(const std::string& target, bool replace);

  struct Pending;  // its entry in the list of new files

 private:
  NewFile(Pending* entry, int fd) : entry_(entry), fd_(fd) {}
  void drop() noexcept;
  Pending* entry_ = nullptr;
  int fd_ = -1;
};

// What stands in the way of writing `destination` (links followed): 0, or the error that
// refuses it: a folder, a device, a file that the user may not write, a folder where no file
// can be made.
int replace_error(const std::string& destination);

class Outputs {
 public:
  Outputs() = default;
  ~Outputs() = default;  // new files that were not put in place are removed
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // A file that the run reads. `what` names it in messages: "the picture 'ROSE.PCX'".
  void add_input(const std::string& path, std::string what);

  // A file that the run will write, named in messages by `what` ("line 3", "the PNG 'x.png'").
  // A file for DOS may not have a DOS device's name. Returns the target's number, or why it is
  // refused.
  std::variant<std::size_t, std::string> add(const std::string& path, std::string what,
                                             bool for_dos = false);
  // The target that `path` leads to, if there is one.
  [[nodiscard]] std::optional<std::size_t> find(const std::string& path) const;
  [[nodiscard]] std::size_t size() const { return targets_.size(); }
  [[nodiscard]] const std::string& what(std::size_t target) const { return targets_[target].what; }

  // The new contents of a target, whole; a second write replaces the first. Returns an empty
  // string, or why it failed.
  std::string write(std::size_t target, std::string_view bytes);
  // A stream on the target's new file for writers that want one, and its end: the stream is
  // closed and every byte checked. Returns an empty string, or why it failed.
  std::variant<std::FILE*, std::string> open_stream(std::size_t target);
  std::string close_stream(std::size_t target, std::FILE* stream);
  // A new file written elsewhere becomes the target's: the DOS program's own save. It is
  // copied beside the target when it lies in another folder. `file` is taken only on success.
  std::optional<FileFailure> adopt(std::size_t target, NewFile& file);

  // What the target's new file holds (at most `limit` bytes), read through its own descriptor;
  // nothing when it has none.
  [[nodiscard]] std::optional<std::string> read_back(std::size_t target, std::size_t limit) const;
  // Closes the new file's descriptor once it is proven, so that many targets hold few.
  void seal(std::size_t target);
  [[nodiscard]] bool written(std::size_t target) const { return targets_[target].file.has_value(); }

  // Puts every written target in place, all or none. Returns an empty string, or why not and
  // what became of the old files.
  std::string commit();
  // Drops every new file: nothing is replaced.
  void discard();

 private:
  struct Input {
    std::string what;
    std::optional<FileId> id;
    std::string destination;
  };
  struct Target {
    std::string what;
    std::string shown;        // the path that messages name: the file that a link leads to
    std::string destination;  // absolute, links followed
    std::optional<NewFile> file;
  };
  std::optional<std::string> same_as_input(const std::optional<FileId>& id,
                                           const std::string& destination) const;
  static std::string key(const std::optional<FileId>& id, const std::string& destination);

  std::vector<Input> inputs_;
  std::vector<Target> targets_;
  std::unordered_map<std::string, std::size_t> keys_;  // of the targets: one file, one target
};

}  // namespace disk
