/*
 * A failure becomes one line for the user: the step picks the verb, the path is escaped, and the
 * error code supplies the cause after the colon. Codes without wording here fall back on the
 * system's own text.
 */
#include "disk/reasons.h"

#include <cerrno>
#include <cstring>

namespace disk {

std::string reason(int error) {
  switch (error) {
    // This value shares the switch with errno codes, so it must differ from each of those listed.
    case FileFailure::kNotARegularFile:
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
      // The text follows a colon in describe, so an ASCII capital at its start is lowered:
      // "Invalid argument" becomes "invalid argument".
      if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] + 32);
      return text;
    }
  }
}

std::string describe(const FileFailure& failure) {
  const char* what = "";
  switch (failure.step) {
    case FileFailure::Step::open:
      what = "cannot open";
      break;
    case FileFailure::Step::create:
      what = "cannot create";
      break;
    case FileFailure::Step::write:
      what = "cannot write";
      break;
    case FileFailure::Step::close:
      what = "cannot finish writing";
      break;
    case FileFailure::Step::replace:
      what = "cannot replace";
      break;
    case FileFailure::Step::remove:
      what = "cannot remove";
      break;
  }
  return std::string(what) + " '" + printable(failure.path) + "': " + reason(failure.error);
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes;
    // unsigned, they stay as they are, UTF-8 included.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      // The high four bits come first: 0x1B gives digits 1 and 11, written \x1B.
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace disk
