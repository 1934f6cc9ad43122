#include "pc/host_disk.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "disk/paths.h"
#include "disk/replace.h"

namespace pc {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens a host file as fopen does with `mode` (r, w or a, then +, b and x), but only a regular
// file: a FIFO would hold the program until something wrote to it, and a device or a socket is
// no file of a disk. The open itself does not wait, so a FIFO is seen before it can hold; to a
// regular file O_NONBLOCK means nothing, so it stays. `size` receives the file's size.
std::FILE* open_regular(const std::string& path, const std::string& mode, off_t& size) {
  const bool update = mode.find('+') != std::string::npos;
  int flags = O_CLOEXEC | O_NONBLOCK | (update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  if (mode.find('x') != std::string::npos) flags |= O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = FileFailure::kNotARegularFile;
    return nullptr;
  }
  size = st.st_size;
  const std::string stdio_mode = mode.substr(0, mode.find('x'));  // the file exists now
  std::FILE* file = ::fdopen(fd, stdio_mode.c_str());
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

}  // namespace

void HostDisk::serve(const std::string& path, std::shared_ptr<const std::string> bytes) {
  served_.insert_or_assign(path, std::move(bytes));
}

bool HostDisk::present(const std::string& path) const {
  return served_.contains(path) || new_files_.contains(path) || exists(path);
}

std::string HostDisk::resolve(const std::string& name) const {
  if (name.empty() || present(name)) return name;
  for (const auto& served : served_) {  // in byte order, so the first match wins
    if (::strcasecmp(served.first.c_str(), name.c_str()) == 0) return served.first;
  }
  for (const auto& made : new_files_) {
    if (::strcasecmp(made.first.c_str(), name.c_str()) == 0) return made.first;
  }
  return disk::find_folded(name);
}

int HostDisk::open(DosFile& file, const std::string& mode) {
  const std::string& path = file.path;
  if (const auto served = served_.find(path); served != served_.end()) {
    if (file.writable) return EROFS;
    const std::string& bytes = *served->second;
    // A stream opened for reading never writes to its buffer.
    file.host = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    return file.host != nullptr ? 0 : errno;
  }
  if (is_directory(path)) return EISDIR;
  off_t size = 0;
  if (file.writable && !present(path)) {
    auto made = disk::NewFile::create(path);
    if (auto* failure = std::get_if<FileFailure>(&made)) return failure->error;
    auto& created = std::get<disk::NewFile>(made);
    // The stream writes through a descriptor of its own on the new file; the file keeps its
    // own for the proof.
    const int fd = ::dup(created.descriptor());
    file.host = fd >= 0 ? ::fdopen(fd, mode.substr(0, mode.find('x')).c_str()) : nullptr;
    if (file.host == nullptr) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return error;
    }
    new_files_.insert_or_assign(path, std::move(created));
    return 0;
  }
  const auto made = new_files_.find(path);
  file.host = open_regular(made != new_files_.end() ? made->second.path() : path, mode, size);
  if (file.host == nullptr) return errno;
  // A picture is read a byte at a time through the stream: a buffer that holds all of a small
  // one brings it in with one read.
  if (!file.writable) {
    constexpr off_t kLargestBuffer = 1 << 16;
    const auto bytes =
        static_cast<std::size_t>(std::clamp<off_t>(size + 1, BUFSIZ, kLargestBuffer));
    file.buffer = std::make_unique<char[]>(bytes);
    std::setvbuf(file.host, file.buffer.get(), _IOFBF, bytes);
  }
  return 0;
}

int HostDisk::remove(const std::string& path) {
  if (served_.contains(path)) return EROFS;
  if (new_files_.erase(path) == 1 || std::remove(path.c_str()) == 0) return 0;
  return errno;
}

std::optional<FileFailure> HostDisk::rename(const std::string& from, const std::string& to) {
  const std::string source = resolve(from);
  for (const std::string& path : {source, resolve(to)}) {
    if (served_.contains(path)) return FileFailure{FileFailure::Step::replace, path, EROFS};
  }
  const auto made = new_files_.find(source);
  if (made == new_files_.end()) return disk::replace_file(source, resolve(to));
  if (auto failure = put_in_place(made->second, resolve(to))) return failure;
  new_files_.erase(made);
  return std::nullopt;
}

std::optional<FileFailure> HostDisk::put_in_place(disk::NewFile& file, const std::string& target) {
  const auto refused = [&](int error) {
    return FileFailure{FileFailure::Step::replace, disk::link_target(target), error};
  };
  disk::Outputs at_once;
  disk::Outputs& outputs = outputs_ != nullptr ? *outputs_ : at_once;
  std::optional<std::size_t> index = outputs.find(target);
  if (!index) {
    if (const int error = disk::replace_error(disk::destination(target)); error != 0) {
      return refused(error);
    }
    auto added = outputs.add(target, "'" + target + "'");
    if (std::holds_alternative<std::string>(added)) return refused(EPERM);
    index = std::get<std::size_t>(added);
  }
  if (auto failure = outputs.adopt(*index, file)) return failure;
  if (&outputs == &at_once && !at_once.commit().empty()) {
    const int error = disk::replace_error(disk::destination(target));
    return refused(error != 0 ? error : EIO);
  }
  return std::nullopt;
}

void HostDisk::discard_created() { new_files_.clear(); }

std::optional<FileFailure> HostDisk::finish_created() {
  std::optional<FileFailure> last;
  for (auto made = new_files_.begin(); made != new_files_.end();) {
    if (auto failure = put_in_place(made->second, made->first)) last = std::move(failure);
    made = new_files_.erase(made);
  }
  return last;
}

// --- the program's streams ---

}  // namespace pc
