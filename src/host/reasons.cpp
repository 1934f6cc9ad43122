/*
 * Builds the one-line messages for failed file operations. describe names the step and the path,
 * then lets reason put the error number into words. Numbers without wording of their own fall back
 * to the C library's text.
 */
#include "host/reasons.h"

#include <cerrno>
#include <cstring>

namespace host {

std::string reason(int error) {
  switch (error) {
    // This value shares the switch with the errno codes, so it must differ from each one listed
    // here.
    case pc::FileFailure::kNotARegularFile:
      return "is not a regular file (a device, a pipe or a socket)";
    case ENOENT:
      return "no such file or folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOSPC:
      return "no space left on the device";
    case EDQUOT:
      return "the disk quota is used up";
    case EISDIR:
      return "is a folder";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EROFS:
      return "the file system is read-only";
    case ENAMETOOLONG:
      return "the name is too long";
    case EEXIST:
      return "a file of that name is in the way";
    case ELOOP:
      return "too many symbolic links";
    case EIO:
      return "input/output error";
    default: {
      std::string text = std::strerror(error);
      // The text follows a colon in describe, so a leading ASCII capital is lowered: 'I' is 73 and
      // becomes 105, 'i'. Other first characters stay as they are.
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] + 32);
      return text;
    }
  }
}

std::string describe(const pc::FileFailure& failure) {
  const char* what = "";
  switch (failure.step) {
    case pc::FileFailure::Step::open:
      what = "cannot open";
      break;
    case pc::FileFailure::Step::create:
      what = "cannot create";
      break;
    case pc::FileFailure::Step::write:
      what = "cannot write";
      break;
    case pc::FileFailure::Step::close:
      what = "cannot finish writing";
      break;
    case pc::FileFailure::Step::replace:
      what = "cannot replace";
      break;
    case pc::FileFailure::Step::remove:
      what = "cannot remove";
      break;
  }
  return std::string(what) + " '" + failure.path + "': " + reason(failure.error);
}

}  // namespace host
