#include "pc/dos_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "disk/paths.h"
#include "pc/cp437.h"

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

// Puts the finished file `source` in place of `target` on another file system: the contents go
// into a new file beside the target, which then replaces it there.
std::optional<FileFailure> copy_over(const std::string& source, const std::string& target,
                                     mode_t mode) {
  std::string temp = target + ".XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) return FileFailure{FileFailure::Step::create, temp, errno};
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = in >= 0 && ::fchmod(out, mode) == 0;
  char buffer[1 << 16];
  for (ssize_t got = 0; ok && (got = ::read(in, buffer, sizeof buffer)) != 0;) {
    ok = got > 0 && ::write(out, buffer, static_cast<std::size_t>(got)) == got;
  }
  const int error = errno;
  if (in >= 0) ::close(in);
  ok = ::close(out) == 0 && ok;
  if (ok && std::rename(temp.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
    return std::nullopt;
  }
  const FileFailure failure{FileFailure::Step::replace, target, ok ? errno : error};
  ::unlink(temp.c_str());
  return failure;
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

std::optional<FileFailure> replace_file(const std::string& source, const std::string& path) {
  const std::string target = disk::link_target(path);
  const auto failed = [&](int error) {
    return FileFailure{FileFailure::Step::replace, target, error};
  };
  struct stat link {};
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return failed(ELOOP);
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) return failed(EISDIR);
    // A device, a FIFO or a socket stays what it is: renaming over it would put a plain file
    // in its place, and a link to /dev/null would take that from the whole system.
    if (!S_ISREG(old.st_mode)) return failed(FileFailure::kNotARegularFile);
    // What the user may not write is not replaced either.
    if (::access(target.c_str(), W_OK) != 0) return failed(errno);
    mode = old.st_mode & 07777;
    if (::chmod(source.c_str(), mode) != 0) return failed(errno);
  } else {
    struct stat st {};
    if (::stat(source.c_str(), &st) == 0) mode = st.st_mode & 07777;
  }
  if (std::rename(source.c_str(), target.c_str()) == 0) return std::nullopt;
  if (errno != EXDEV) return failed(errno);
  return copy_over(source, target, mode);
}

// --- the host's disk ---

bool HostDisk::present(const std::string& path) const {
  return new_files_.contains(path) || exists(path);
}

std::string HostDisk::resolve(const std::string& name) const {
  if (name.empty() || present(name)) return name;
  for (const auto& made : new_files_) {  // in byte order, so the first match wins
    if (::strcasecmp(made.first.c_str(), name.c_str()) == 0) return made.first;
  }
  return disk::find_folded(name);
}

int HostDisk::open(DosFile& file, const std::string& mode) {
  const std::string& path = file.path;
  if (is_directory(path)) return EISDIR;
  off_t size = 0;
  if (file.writable && !present(path)) {
    auto made = disk::NewFile::create(path);
    if (auto* failure = std::get_if<FileFailure>(&made)) return failure->error;
    auto& created = std::get<disk::NewFile>(made);
    file.host = open_regular(created.path(), mode.substr(0, mode.find('x')), size);
    if (file.host == nullptr) return errno;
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
  if (new_files_.erase(path) == 1 || std::remove(path.c_str()) == 0) return 0;
  return errno;
}

std::optional<FileFailure> HostDisk::rename(const std::string& from, const std::string& to) {
  const std::string source = resolve(from);
  const auto made = new_files_.find(source);
  if (made == new_files_.end()) return replace_file(source, resolve(to));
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
    return refused(disk::replace_error(disk::destination(target)));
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

DosFiles::~DosFiles() { close_all(); }

void DosFiles::fail(FileFailure::Step step, const std::string& path, int error) {
  last_failure_ = FileFailure{step, path, error};
}

void DosFiles::use_drive(Drive* drive) {
  if (!open_.empty()) throw std::logic_error("the drive changes only while no file is open");
  drive_ = drive != nullptr ? drive : &disk_;
}

std::string DosFiles::host_name(const char* name) const {
  return name_bytes_ == NameBytes::cp437 ? pc::cp437_name_to_utf8(name) : name;
}

std::string DosFiles::resolve(const char* name) const { return drive_->resolve(host_name(name)); }

DosFile* DosFiles::open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr || *name == '\0') return nullptr;
  const char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  auto file = std::make_unique<DosFile>();
  file->path = resolve(name);
  file->writable = kind != 'r' || update;
  std::string host_mode(1, kind);
  if (update) host_mode += '+';
  host_mode += 'b';                                         // the host keeps no text translation
  if (std::strchr(mode, 'x') != nullptr) host_mode += 'x';  // create only: fail if it exists
  if (const int error = drive_->open(*file, host_mode); error != 0) {
    fail(file->writable ? FileFailure::Step::create : FileFailure::Step::open, file->path, error);
    return nullptr;
  }
  open_.push_back(std::move(file));
  return open_.back().get();
}

int DosFiles::close(DosFile* file) {
  const auto it =
      std::find_if(open_.begin(), open_.end(), [file](const auto& f) { return f.get() == file; });
  if (it == open_.end()) throw std::logic_error("fclose of a stream that is not open");
  const bool ok = std::fclose(file->host) == 0;
  if (!ok) fail(FileFailure::Step::close, file->path, errno);
  open_.erase(it);
  return ok ? 0 : -1;
}

std::size_t DosFiles::read(void* dst, std::size_t size, std::size_t count, DosFile* file) {
  if (size == 0 || count == 0) return 0;
  const std::size_t got = std::fread(dst, size, count, file->host);
  if (got < count) {
    file->eof = std::feof(file->host) != 0;
    file->error = file->error || std::ferror(file->host) != 0;
  }
  return got;
}

int DosFiles::end_of_stream(DosFile* file) {
  file->eof = feof_unlocked(file->host) != 0;
  file->error = file->error || ferror_unlocked(file->host) != 0;
  return -1;
}

std::size_t DosFiles::write(const void* src, std::size_t size, std::size_t count, DosFile* file) {
  if (size == 0 || count == 0) return 0;
  if (!file->writable) {
    file->error = true;
    return 0;
  }
  const std::size_t written = std::fwrite(src, 1, size * count, file->host);
  if (written < size * count) {
    file->error = true;
    fail(FileFailure::Step::write, file->path, errno);
  }
  return written / size;
}

int DosFiles::remove(const char* name) {
  const std::string path = resolve(name);
  if (const int error = drive_->remove(path); error != 0) {
    fail(FileFailure::Step::remove, path, error);
    return -1;
  }
  return 0;
}

int DosFiles::rename(const char* from, const char* to) {
  if (auto failure = drive_->rename(host_name(from), host_name(to))) {
    last_failure_ = std::move(failure);
    return -1;
  }
  return 0;
}

void DosFiles::close_all() {
  while (!open_.empty()) close(open_.back().get());
}

void DosFiles::finish_created() {
  if (auto failure = drive_->finish_created()) last_failure_ = std::move(failure);
}

}  // namespace pc
