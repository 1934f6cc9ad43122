#include "pc/dos_files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

// The entry of `dir` whose name equals `name` without regard to case; the first in byte
// order when several do, so the choice does not depend on the order of the folder.
std::optional<std::string> find_folded(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(d)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0 && (!best || entry->d_name < *best)) {
      best = entry->d_name;
    }
  }
  ::closedir(d);
  return best;
}

}  // namespace

DosFiles::~DosFiles() { close_all(); }

std::string DosFiles::resolve(const char* name) const {
  const std::string path(name);
  if (path.empty() || exists(path)) return path;
  std::string resolved;
  std::size_t start = 0;
  if (path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    std::string candidate = resolved + component;
    if (!component.empty() && component != "." && component != ".." && !exists(candidate)) {
      if (auto folded = find_folded(resolved, component)) candidate = resolved + *folded;
    }
    resolved = candidate;
    if (end == path.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

DosFile* DosFiles::open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr || *name == '\0') return nullptr;
  const char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  const bool writable = kind != 'r' || update;
  if (writable && faults_.fail_open_for_write) return nullptr;
  const std::string path = resolve(name);
  if (is_directory(path)) return nullptr;
  std::string host_mode(1, kind);
  if (update) host_mode += '+';
  host_mode += 'b';                                         // the host keeps no text translation
  if (std::strchr(mode, 'x') != nullptr) host_mode += 'x';  // create only: fail if it exists
  const bool creates = writable && !exists(path);
  std::FILE* host = std::fopen(path.c_str(), host_mode.c_str());
  if (host == nullptr) return nullptr;
  if (creates) created_.push_back(path);
  auto file = std::make_unique<DosFile>();
  file->host = host;
  file->path = path;
  file->writable = writable;
  open_.push_back(std::move(file));
  ++opened_;
  return open_.back().get();
}

int DosFiles::close(DosFile* file) {
  const auto it =
      std::find_if(open_.begin(), open_.end(), [file](const auto& f) { return f.get() == file; });
  if (it == open_.end()) throw std::logic_error("fclose of a stream that is not open");
  bool ok = std::fclose(file->host) == 0;
  if (file->writable && faults_.fail_close) ok = false;
  open_.erase(it);
  ++closed_;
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
  file->eof = std::feof(file->host) != 0;
  file->error = file->error || std::ferror(file->host) != 0;
  return -1;
}

std::size_t DosFiles::write(const void* src, std::size_t size, std::size_t count, DosFile* file) {
  if (size == 0 || count == 0) return 0;
  if (!file->writable) {
    file->error = true;
    return 0;
  }
  std::size_t bytes = size * count;
  if (faults_.write_budget) {
    bytes = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, *faults_.write_budget));
    *faults_.write_budget -= bytes;
  }
  const std::size_t written = std::fwrite(src, 1, bytes, file->host);
  if (written < size * count) file->error = true;
  return written / size;
}

int DosFiles::flush(DosFile* file) {
  if (std::fflush(file->host) != 0) file->error = true;
  return file->error ? -1 : 0;
}

int DosFiles::remove(const char* name) { return std::remove(resolve(name).c_str()) == 0 ? 0 : -1; }

int DosFiles::rename(const char* from, const char* to) {
  if (faults_.fail_rename) return -1;
  const std::string source = resolve(from);
  if (std::rename(source.c_str(), resolve(to).c_str()) != 0) return -1;
  std::erase(created_, source);  // finished: it has its final name
  return 0;
}

void DosFiles::close_all() {
  while (!open_.empty()) close(open_.back().get());
}

void DosFiles::discard_created() {
  for (const std::string& path : created_) ::unlink(path.c_str());
  created_.clear();
}

}  // namespace pc
