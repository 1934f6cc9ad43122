/*
 * Keeps the streams that a program has open and sends name operations to the current drive, while
 * reads and writes go straight to the host stream inside each DosFile. Names are first turned into
 * the host's spelling. The object owns its streams: a pointer from open is valid until close or
 * close_all. Failures are recorded in last_failure_, which later successes do not clear.
 */
#include "pc/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "pc/cp437.h"

namespace pc {

DosFiles::~DosFiles() { close_all(); }

void DosFiles::fail(FileFailure::Step step, const std::string& path, int error) {
  last_failure_ = FileFailure{step, path, error};
}

void DosFiles::use_drive(Drive* drive) {
  // Open streams belong to the drive that opened them, so switching under them is refused. Null
  // selects the built-in host disk.
  if (!open_.empty()) throw std::logic_error("the drive changes only while no file is open");
  drive_ = drive != nullptr ? drive : &disk_;
}

std::string DosFiles::host_name(const char* name) const {
  return name_bytes_ == NameBytes::cp437 ? cp437_name_to_utf8(name) : name;
}

std::string DosFiles::resolve(const char* name) const { return drive_->resolve(host_name(name)); }

DosFile* DosFiles::open(const char* name, const char* mode) {
  // Bad arguments return null without recording a failure, so last_failure() may still describe an
  // earlier one.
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
    // Any writable mode is reported as a failed create, "r+" included; only plain reading is
    // reported as a failed open.
    fail(file->writable ? FileFailure::Step::create : FileFailure::Step::open, file->path, error);
    return nullptr;
  }
  // The vector holds owning pointers, so a DosFile stays at its address when the vector grows.
  open_.push_back(std::move(file));
  return open_.back().get();
}

int DosFiles::close(DosFile* file) {
  const auto it =
      std::find_if(open_.begin(), open_.end(), [file](const auto& f) { return f.get() == file; });
  if (it == open_.end()) throw std::logic_error("fclose of a stream that is not open");
  const bool ok = std::fclose(file->host) == 0;
  if (!ok) fail(FileFailure::Step::close, file->path, errno);
  // The entry goes even when fclose failed, because the host stream is gone either way. This must
  // come last: erasing destroys `file`, whose path the failure record copies.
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

// The slow path of get, reached only after getc_unlocked gave EOF; it sorts out whether that was
// the end or an error. An earlier error stays set.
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
  // Written as single bytes so that a short write is measured exactly: 10 of 12 bytes in items of
  // 4 return 2 items.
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
  // The drive gets both names unresolved and reports its own failure, since a rename involves two
  // files.
  if (auto failure = drive_->rename(host_name(from), host_name(to))) {
    last_failure_ = std::move(failure);
    return -1;
  }
  return 0;
}

// Works from the back; close removes its entry even on failure, so the loop ends.
void DosFiles::close_all() {
  while (!open_.empty()) close(open_.back().get());
}

void DosFiles::finish_created() {
  if (auto failure = drive_->finish_created()) last_failure_ = std::move(failure);
}

}  // namespace pc
