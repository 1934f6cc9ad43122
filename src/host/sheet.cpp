#include "host/sheet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>

#include "host/options.h"
#include "host/reasons.h"
#include "pc/dos_files.h"

namespace host {
namespace {

// A DOS name: up to eight letters, digits, '_' and '-'.
bool dos_name(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-') return false;
  }
  return true;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::variant<std::vector<SheetLine>, std::string> parse_sheet(const std::string& text) {
  std::vector<SheetLine> lines;
  std::set<std::string> names;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    std::istringstream words(raw);
    std::string icon, box_text, extra;
    if (!(words >> icon) || icon[0] == '#') continue;
    const std::string at = "line " + std::to_string(number) + ": ";
    if (!(words >> box_text) || (words >> extra)) {
      return at + "each line is 'ICON X1,Y1,X2,Y2', not '" + raw + "'";
    }
    if (!dos_name(icon)) {
      return at + "'" + icon + "' is not an icon name: up to 8 letters, digits, '_' and '-'";
    }
    if (!names.insert(upper(icon)).second) return at + "'" + icon + "' is named twice";
    const auto box = parse_box(box_text);
    if (!box) {
      return at + "'" + box_text + "' is not a box X1,Y1,X2,Y2 with X in 0-639 and Y in 0-349";
    }
    const int width = std::abs((*box)[2] - (*box)[0]) + 1;
    const int height = std::abs((*box)[3] - (*box)[1]) + 1;
    const long size = 6 + 4L * ((width + 7) / 8) * height;
    if (size > 0xFFFF) {
      return at + "the box " + box_text + " (" + std::to_string(width) + " x " +
             std::to_string(height) + ") needs " + std::to_string(size) +
             " bytes, more than one image block holds (65535)";
    }
    lines.push_back({number, icon, *box});
  }
  if (lines.empty()) return std::string("it names no box: each line is 'ICON X1,Y1,X2,Y2'");
  return lines;
}

std::string write_all_or_nothing(const std::vector<NewFile>& files) {
  std::vector<std::string> temps;
  const auto discard = [&temps] {
    for (const std::string& temp : temps) ::unlink(temp.c_str());
  };
  const auto at = [](const NewFile& f) { return "line " + std::to_string(f.line) + ": "; };
  // What a replace would refuse is refused before anything is written: a name that stands
  // for something other than a file that may be written, or a link to nowhere.
  for (const NewFile& f : files) {
    struct stat st {};
    if (::lstat(f.path.c_str(), &st) != 0) continue;  // a new file
    int error = 0;
    if (::stat(f.path.c_str(), &st) != 0) {
      error = errno;
    } else if (S_ISDIR(st.st_mode)) {
      error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
      error = pc::FileFailure::kNotARegularFile;
    } else if (::access(f.path.c_str(), W_OK) != 0) {
      error = errno;
    }
    if (error != 0) return at(f) + describe({pc::FileFailure::Step::replace, f.path, error});
  }
  // mkstemp makes its files private; a new icon gets the mode that any new file gets here.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  for (const NewFile& f : files) {
    std::string temp = f.path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
      const int error = errno;
      discard();
      return at(f) + "cannot create a file beside '" + f.path + "': " + reason(error);
    }
    temps.push_back(temp);
    ::fchmod(fd, 0666 & ~mask);
    std::size_t done = 0;
    while (done < f.bytes.size()) {
      const ssize_t n = ::write(fd, f.bytes.data() + done, f.bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    const int error = errno;
    if (::close(fd) != 0 || done != f.bytes.size()) {
      discard();
      return at(f) + "cannot write '" + temp +
             "': " + reason(done != f.bytes.size() ? error : errno);
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (const auto failure = pc::replace_file(temps[i], files[i].path)) {
      temps.erase(temps.begin(), temps.begin() + static_cast<std::ptrdiff_t>(i));
      discard();
      return at(files[i]) + describe(*failure) + " (" + std::to_string(i) +
             " of the icons were already in place)";
    }
  }
  return "";
}

}  // namespace host
