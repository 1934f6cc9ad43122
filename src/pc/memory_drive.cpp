/*
 * Keeps a drive's files in memory and lets the program use them through ordinary stdio streams,
 * whose reads, writes, seeks and closes come back to the callbacks here. A file's bytes are shared
 * between its directory entry and its open streams, so a stream goes on working after its entry is
 * removed or renamed. Paths that open creates stay on a list until a rename or finish_created
 * settles them, or discard_created deletes them. The drive's faults make chosen operations fail.
 */
#include "pc/memory_drive.h"

#include <strings.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace pc {
namespace {

// A stream over a file in memory, for fopencookie.
struct MemoryStream {
  std::shared_ptr<std::string> bytes;
  std::size_t position = 0;
  bool append = false;
  bool writable = false;
  // Both pointers lead into the drive, so it must outlive its open streams.
  FileFaults* faults;         // the drive's
  std::size_t* open_streams;  // the drive's count
};

ssize_t memory_read(void* cookie, char* buffer, std::size_t size) {
  auto& stream = *static_cast<MemoryStream*>(cookie);
  const std::string& bytes = *stream.bytes;
  // A seek may have left the position past the end; returning here also keeps the subtraction
  // below from wrapping.
  if (stream.position >= bytes.size()) return 0;
  const std::size_t count = std::min(size, bytes.size() - stream.position);
  std::memcpy(buffer, bytes.data() + stream.position, count);
  stream.position += count;
  return static_cast<ssize_t>(count);
}

ssize_t memory_write(void* cookie, const char* buffer, std::size_t size) {
  auto& stream = *static_cast<MemoryStream*>(cookie);
  std::optional<std::uint64_t>& budget = stream.faults->write_budget;
  const std::size_t room =
      budget ? static_cast<std::size_t>(std::min<std::uint64_t>(size, *budget)) : size;
  // With a budget of 10, a write of 16 stores 10 bytes and reports ENOSPC; the next one stores
  // none. No budget means no limit.
  if (budget) *budget -= room;
  std::string& bytes = *stream.bytes;
  // Appending goes to the current end at every write, wherever a seek has left the position.
  if (stream.append) stream.position = bytes.size();
  try {
    if (stream.position > bytes.size()) bytes.resize(stream.position);  // a hole reads as zeros
    bytes.replace(stream.position, room, buffer, room);
  } catch (const std::exception&) {
    errno = ENOSPC;
    return 0;
  }
  stream.position += room;
  if (room < size) errno = ENOSPC;
  return static_cast<ssize_t>(room);
}

int memory_seek(void* cookie, off64_t* offset, int whence) {
  auto& stream = *static_cast<MemoryStream*>(cookie);
  off64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off64_t>(stream.position);
  if (whence == SEEK_END) base = static_cast<off64_t>(stream.bytes->size());
  // Refuses a target before the start without adding first. In a file of 5 bytes, -5 from the end
  // gives position 0 and -6 fails; a target past the end is allowed.
  if (*offset < -base) {
    errno = EINVAL;
    return -1;
  }
  *offset += base;
  stream.position = static_cast<std::size_t>(*offset);
  return 0;
}

int memory_close(void* cookie) {
  const auto* stream = static_cast<MemoryStream*>(cookie);
  // Worked out before the stream is deleted. A close that reports failure still frees the stream
  // and lowers the count.
  const bool fails = stream->writable && stream->faults->fail_close;
  --*stream->open_streams;
  delete stream;
  if (fails) {
    errno = EIO;
    return -1;
  }
  return 0;
}

}  // namespace

MemoryDrive::MemoryDrive(const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) files_[name] = std::make_shared<std::string>(bytes);
}

std::string MemoryDrive::resolve(const std::string& name) const {
  // An exact match comes before any other spelling. With ROSE.PCX and rose.pcx both present,
  // Rose.pcx finds ROSE.PCX, as capitals sort first. An unmatched name comes back as given, so
  // that it can be created.
  if (name.empty() || files_.contains(name)) return name;
  for (const auto& entry : files_) {  // in byte order, so the first match wins
    if (::strcasecmp(entry.first.c_str(), name.c_str()) == 0) return entry.first;
  }
  return name;
}

int MemoryDrive::open(DosFile& file, const std::string& mode) {
  if (file.writable && faults_.fail_open_for_write) return EACCES;
  const auto found = files_.find(file.path);
  const bool creates = found == files_.end();
  if (creates && mode[0] == 'r') return ENOENT;
  if (!creates && mode.back() == 'x') return EEXIST;
  auto bytes = creates ? std::make_shared<std::string>() : found->second;
  auto* stream =
      new MemoryStream{bytes, 0, mode[0] == 'a', file.writable, &faults_, &open_streams_};
  // fopencookie reads only the mode's first letter and its '+', so the 'x' does no harm.
  std::FILE* host =
      ::fopencookie(stream, mode.c_str(), {memory_read, memory_write, memory_seek, memory_close});
  if (host == nullptr) {
    const int error = errno;
    // No stream exists to call memory_close, so the cookie is freed here, and it has not been
    // counted yet.
    delete stream;
    return error;
  }
  ++open_streams_;
  // Unbuffered, so that each write reaches the drive as the program makes it.
  if (file.writable) std::setvbuf(host, nullptr, _IONBF, 0);
  // Entered only once the stream exists, so a failed open leaves no empty file behind.
  if (creates) {
    files_.emplace(file.path, std::move(bytes));
    created_.push_back(file.path);
  }
  // Emptied last, so a failed open keeps the old contents. Other streams open on the file see it
  // emptied too, since they share the string.
  if (mode[0] == 'w') stream->bytes->clear();
  file.host = host;
  return 0;
}

int MemoryDrive::remove(const std::string& path) { return files_.erase(path) == 1 ? 0 : ENOENT; }

std::optional<FileFailure> MemoryDrive::rename(const std::string& from, const std::string& to) {
  const std::string source = resolve(from);
  const auto found = files_.find(source);
  if (faults_.fail_rename || found == files_.end()) {
    return FileFailure{FileFailure::Step::replace, resolve(to), faults_.fail_rename ? EIO : ENOENT};
  }
  const std::shared_ptr<std::string> bytes = found->second;
  // The old entry goes before the new name is resolved, so renaming rose to ROSE takes the new
  // spelling instead of finding the old one. The share held above keeps the bytes alive in
  // between.
  files_.erase(found);
  files_[resolve(to)] = bytes;
  std::erase(created_, source);  // finished: it has its final name
  return std::nullopt;
}

void MemoryDrive::discard_created() {
  for (const std::string& path : created_) files_.erase(path);
  created_.clear();
}

std::optional<FileFailure> MemoryDrive::finish_created() {
  created_.clear();  // they stay under the names they have
  return std::nullopt;
}

// Looks for the exact name, without resolve, and gives null if there is none. The drive keeps
// ownership of the string.
const std::string* MemoryDrive::file(const std::string& name) const {
  const auto found = files_.find(name);
  return found != files_.end() ? found->second.get() : nullptr;
}

std::vector<std::string> MemoryDrive::names() const {
  std::vector<std::string> names;
  for (const auto& entry : files_) names.push_back(entry.first);
  return names;
}

}  // namespace pc
