/*
 * A finished file takes its target's place by a rename, with the permission bits settled
 * beforehand so that the target never appears with others. Only when the two lie on different file
 * systems is the content copied, and that copy too goes in by a rename. On success the source is
 * gone from its old name.
 */
#include "disk/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "disk/outputs.h"
#include "disk/paths.h"

namespace disk {
namespace {

// Puts the finished file `source` in place of `target` on another file system: the contents go
// into a new file beside the target, which then replaces it there.
std::optional<FileFailure> copy_over(const std::string& source, const std::string& target,
                                     mode_t mode) {
  std::string temp = target + ".XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) return FileFailure{FileFailure::Step::create, temp, errno};
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  // mkstemp creates the file for its owner alone, so the wanted bits are set explicitly.
  bool ok = in >= 0 && ::fchmod(out, mode) == 0;
  char buffer[1 << 16];
  for (ssize_t got = 0; ok && (got = ::read(in, buffer, sizeof buffer)) != 0;) {
    // A short write ends the copy as a failure, and testing got first keeps a read error of -1
    // from becoming a huge size.
    ok = got > 0 && ::write(out, buffer, static_cast<std::size_t>(got)) == got;
  }
  const int error = errno;
  if (in >= 0) ::close(in);
  // close stands first so that it runs even after a failed copy.
  ok = ::close(out) == 0 && ok;
  if (ok && std::rename(temp.c_str(), target.c_str()) == 0) {
    ::unlink(source.c_str());
    return std::nullopt;
  }
  const FileFailure failure{FileFailure::Step::replace, target, ok ? errno : error};
  ::unlink(temp.c_str());
  return failure;
}

}  // namespace

std::optional<FileFailure> replace_file(const std::string& source, const std::string& path) {
  const std::string target = link_target(path);
  const auto failed = [&](int error) {
    return FileFailure{FileFailure::Step::replace, target, error};
  };
  // Refusal comes before chmod, so a refused source keeps its bits.
  if (const int error = replace_error(target); error != 0) return failed(error);
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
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

}  // namespace disk
