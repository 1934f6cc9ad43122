#include "disk/outputs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "disk/reasons.h"

namespace disk {

// A new file's name, where a signal handler can find it. The list is changed only by the
// thread that writes the files, with single stores of `next` and `head`, so a handler that
// interrupts that thread always walks a whole list.
struct NewFile::Pending {
  std::string path;
  Pending* prev = nullptr;
  std::atomic<Pending*> next{nullptr};
};

namespace {

std::atomic<NewFile::Pending*> g_pending{nullptr};

void list(NewFile::Pending* entry) {
  NewFile::Pending* head = g_pending.load();
  entry->next.store(head);
  if (head != nullptr) head->prev = entry;
  g_pending.store(entry);
}

void unlist(NewFile::Pending* entry) {
  NewFile::Pending* next = entry->next.load();
  if (entry->prev != nullptr) {
    entry->prev->next.store(next);
  } else {
    g_pending.store(next);
  }
  if (next != nullptr) next->prev = entry->prev;
}

mode_t new_file_mode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int replace_error(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A device, a FIFO or a socket stays what it is: renaming over it would put a plain file
    // in its place, and a link to /dev/null would take that from the whole system.
    if (!S_ISREG(st.st_mode)) return FileFailure::kNotARegularFile;
    if (::access(path.c_str(), W_OK) != 0) return errno;
  }
  const std::string folder = folder_of(path);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return errno;
  if (!S_ISDIR(dir.st_mode)) return ENOTDIR;
  // The new file is made beside the old one.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A name beside `path` that nothing has: for the old file while it is replaced.
std::string backup_name(const std::string& path, std::mt19937& random) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = path + ".glyphcut-old-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Blocks the signals that end a run, for as long as it lives.
class SignalsWait {
 public:
  SignalsWait() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&set, number);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsWait() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace

void discard_pending_files() noexcept {
  for (NewFile::Pending* entry = g_pending.load(); entry != nullptr; entry = entry->next.load()) {
    ::unlink(entry->path.c_str());
  }
}

std::variant<NewFile, FileFailure> NewFile::create(const std::string& target) {
  auto entry = std::make_unique<Pending>();
  entry->path = target + ".glyphcut-XXXXXX";
  // Listed before it exists, so that no moment leaves it unlisted.
  list(entry.get());
  const int fd = ::mkostemp(entry->path.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    unlist(entry.get());
    return FileFailure{FileFailure::Step::create, target, error};
  }
  ::fchmod(fd, new_file_mode());
  return NewFile(entry.release(), fd);
}

NewFile::NewFile(NewFile&& other) noexcept : entry_(other.entry_), fd_(other.fd_) {
  other.entry_ = nullptr;
  other.fd_ = -1;
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    drop();
    entry_ = other.entry_;
    fd_ = other.fd_;
    other.entry_ = nullptr;
    other.fd_ = -1;
  }
  return *this;
}

NewFile::~NewFile() { drop(); }

void NewFile::drop() noexcept {
  close_descriptor();
  if (entry_ == nullptr) return;
  ::unlink(entry_->path.c_str());
  unlist(entry_);
  delete entry_;
  entry_ = nullptr;
}

const std::string& NewFile::path() const {
  static const std::string kNone;
  return entry_ != nullptr ? entry_->path : kNone;
}

std::optional<FileFailure> NewFile::write(std::string_view bytes, const std::string& shown) {
  if (!write_all(fd_, bytes)) return FileFailure{FileFailure::Step::write, shown, errno};
  return std::nullopt;
}

std::string NewFile::read_back(std::size_t limit) const {
  struct stat st {};
  if (::fstat(fd_, &st) == 0) limit = std::min(limit, static_cast<std::size_t>(st.st_size) + 1);
  std::string bytes(limit, '\0');
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::pread(fd_, bytes.data() + got, limit - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void NewFile::close_descriptor() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int NewFile::rename_to(const std::string& target, bool replace) {
  const char* from = entry_->path.c_str();
  int done = replace ? ::rename(from, target.c_str()) : -1;
#ifdef RENAME_NOREPLACE
  if (!replace) done = ::renameat2(AT_FDCWD, from, AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (!replace && done != 0 && (errno == EINVAL || errno == ENOSYS)) {
#else
  if (!replace) {
#endif
    // Where the file system cannot rename without replacing, a second link does the same.
    done = ::link(from, target.c_str());
    if (done == 0) ::unlink(from);
  }
  if (done != 0) return errno;
  unlist(entry_);
  delete entry_;
  entry_ = nullptr;
  return 0;
}

void Outputs::add_input(const std::string& path, std::string what) {
  const std::string dest = destination(path);
  inputs_.push_back({std::move(what), file_id(dest), dest});
}

std::string Outputs::key(const std::optional<FileId>& id, const std::string& destination) {
  if (id) return "file " + std::to_string(id->device) + ":" + std::to_string(id->inode);
  // A file still to be made is the same as another by its name, found without regard to case.
  return "name " + folder_of(destination) + "/" +
         lower(destination.substr(destination.rfind('/') + 1));
}

std::optional<std::string> Outputs::same_as_input(const std::optional<FileId>& id,
                                                  const std::string& dest) const {
  for (const Input& input : inputs_) {
    if ((id && input.id == id) ||
        (!id && key(std::nullopt, dest) == key(std::nullopt, input.destination))) {
      return input.what;
    }
  }
  return std::nullopt;
}

std::variant<std::size_t, std::string> Outputs::add(const std::string& path, std::string what,
                                                    bool for_dos) {
  const std::string file_name = path.substr(path.rfind('/') + 1);  // npos + 1: no folder
  if (for_dos && is_dos_device(file_name)) {
    return what + ": '" + printable(file_name) +
           "' is the name of a device on DOS, where the file could never be opened; choose "
           "another name";
  }
  const std::string shown = link_target(find_folded(path));
  const std::string dest = destination_of_found(shown);
  const std::optional<FileId> id = file_id(dest);
  if (const auto input = same_as_input(id, dest)) {
    return what + " would replace " + *input + "; choose another name";
  }
  const std::string k = key(id, dest);
  if (const auto found = keys_.find(k); found != keys_.end()) {
    return what + " names the same file as " + targets_[found->second].what;
  }
  if (const int error = replace_error(dest); error != 0) {
    return what + ": " + describe({FileFailure::Step::replace, shown, error});
  }
  keys_.emplace(k, targets_.size());
  targets_.push_back({std::move(what), shown, dest, std::nullopt});
  return targets_.size() - 1;
}

std::optional<std::size_t> Outputs::find(const std::string& path) const {
  const std::string dest = destination(path);
  const auto found = keys_.find(key(file_id(dest), dest));
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

std::string Outputs::write(std::size_t target, std::string_view bytes) {
  Target& t = targets_[target];
  t.file.reset();
  auto created = NewFile::create(t.destination);
  if (auto* failure = std::get_if<FileFailure>(&created)) {
    failure->path = t.shown;
    return t.what + ": " + describe(*failure);
  }
  NewFile file = std::get<NewFile>(std::move(created));
  if (const auto failure = file.write(bytes, t.shown)) return t.what + ": " + describe(*failure);
  t.file = std::move(file);
  return "";
}

std::variant<std::FILE*, std::string> Outputs::open_stream(std::size_t target) {
  if (std::string why = write(target, ""); !why.empty()) return why;
  Target& t = targets_[target];
  // The stream has a descriptor of its own; the file's stays open for the proof.
  const int fd = ::dup(t.file->descriptor());
  std::FILE* stream = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (stream == nullptr) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    t.file.reset();
    return t.what + ": " + describe({FileFailure::Step::write, t.shown, error});
  }
  return stream;
}

std::string Outputs::close_stream(std::size_t target, std::FILE* stream) {
  Target& t = targets_[target];
  const bool failed = std::ferror(stream) != 0;
  const int error = failed ? (errno != 0 ? errno : EIO) : 0;
  errno = 0;
  const bool closed = std::fclose(stream) == 0;
  if (failed || !closed) {
    t.file.reset();
    return t.what + ": " +
           describe(
               {FileFailure::Step::write, t.shown, failed ? error : (errno != 0 ? errno : EIO)});
  }
  return "";
}

std::optional<FileFailure> Outputs::adopt(std::size_t target, NewFile& file) {
  Target& t = targets_[target];
  const auto here = file_id(folder_of(file.path()));
  if (here && here == file_id(folder_of(t.destination))) {
    t.file = std::move(file);
    return std::nullopt;
  }
  // Put in place by a rename, which stays within one folder: the bytes move beside the target.
  auto created = NewFile::create(t.destination);
  if (auto* failure = std::get_if<FileFailure>(&created)) {
    failure->path = t.shown;
    return *failure;
  }
  NewFile beside = std::get<NewFile>(std::move(created));
  constexpr std::size_t kLargest = std::size_t{1} << 30;
  if (const auto failure = beside.write(file.read_back(kLargest), t.shown)) return failure;
  t.file = std::move(beside);
  const NewFile taken = std::move(file);  // its bytes are beside the target now
  return std::nullopt;
}

std::optional<std::string> Outputs::read_back(std::size_t target, std::size_t limit) const {
  const Target& t = targets_[target];
  if (!t.file || t.file->descriptor() < 0) return std::nullopt;
  return t.file->read_back(limit);
}

void Outputs::seal(std::size_t target) {
  if (targets_[target].file) targets_[target].file->close_descriptor();
}

void Outputs::discard() {
  for (Target& t : targets_) t.file.reset();
}

std::string Outputs::commit() {
  const SignalsWait wait;
  struct Placed {
    std::size_t target;
    std::string backup;  // the old file under another name; empty: there was none
  };
  std::vector<Placed> placed;
  std::mt19937 random(std::random_device{}());
  std::string failed;
  // The last file to go in place needs no way back: nothing after it can fail.
  std::size_t last = targets_.size();
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i].file) last = i;
  }
  for (std::size_t i = 0; i < targets_.size() && failed.empty(); ++i) {
    Target& t = targets_[i];
    if (!t.file) continue;
    t.file->close_descriptor();
    const auto fail = [&](int error) {
      failed = t.what + ": " + describe({FileFailure::Step::replace, t.shown, error});
    };
    // The checks that refused targets before anything was written, again: the folder may have
    // changed since.
    if (const int error = replace_error(t.destination); error != 0) {
      fail(error);
      break;
    }
    struct stat old {};
    std::string backup;
    const bool replaces = ::stat(t.destination.c_str(), &old) == 0;
    if (replaces) {
      if (::chmod(t.file->path().c_str(), old.st_mode & 07777) != 0) {
        fail(errno);
        break;
      }
    }
    if (replaces && i != last) {
      // The old file keeps a second name until every new file is in place, to be put back.
      for (int attempt = 0; attempt < 100 && backup.empty(); ++attempt) {
        std::string name = backup_name(t.destination, random);
        if (::link(t.destination.c_str(), name.c_str()) == 0) {
          backup = std::move(name);
        } else if (errno != EEXIST) {
          break;
        }
      }
      if (backup.empty()) {
        fail(errno);
        break;
      }
    }
    if (const int error = t.file->rename_to(t.destination, replaces); error != 0) {
      if (!backup.empty()) ::unlink(backup.c_str());
      fail(error);
      break;
    }
    t.file.reset();
    placed.push_back({i, std::move(backup)});
  }
  if (failed.empty()) {
    for (const Placed& p : placed) {
      if (!p.backup.empty()) ::unlink(p.backup.c_str());
    }
    return "";
  }
  discard();
  // Put back what was replaced, last first.
  std::size_t lost = 0;
  for (auto p = placed.rbegin(); p != placed.rend(); ++p) {
    const std::string& dest = targets_[p->target].destination;
    const bool back = p->backup.empty() ? ::unlink(dest.c_str()) == 0
                                        : ::rename(p->backup.c_str(), dest.c_str()) == 0;
    if (!back) ++lost;
  }
  if (lost == 0) return failed + "; nothing was replaced";
  return failed + "; " + std::to_string(lost) +
         " of the files already replaced could not be put back";
}

}  // namespace disk
