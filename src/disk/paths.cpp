/*
 * Host paths are resolved here in stages, each asking the file system afresh and keeping no state
 * between calls. A name is first matched to what is on the disk, then its links are followed, and
 * only then is its folder made canonical. The last stage leaves the file name itself unresolved,
 * so a caller that enters there must have followed the final link already.
 */
#include "disk/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <climits>
#include <filesystem>

namespace disk {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  // lstat makes a dangling link count as existing, so its name is kept and link_target can still
  // follow it.
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; the first in byte
// order when several do, so the choice does not depend on the order of the folder.
std::optional<std::string> find_in_folder(const std::string& dir, const std::string& name) {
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

std::string find_folded(const std::string& path) {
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
    // Each folder is searched under its corrected name: for art/ROSE with Art/rose on the disk,
    // the first pass yields "Art" and the second looks for ROSE in "Art/".
    if (!component.empty() && component != "." && component != ".." && !exists(candidate)) {
      if (auto folded = find_in_folder(resolved, component)) candidate = resolved + *folded;
    }
    resolved = candidate;
    // A trailing slash survives: "a/" brings start to 2, the path's size, so one more pass adds an
    // empty component before ending here.
    if (end == path.size()) break;
    resolved += '/';
    start = end + 1;
  }
  return resolved;
}

std::string link_target(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char text[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text - 1);
    if (length <= 0) return path;
    const std::string next(text, static_cast<std::size_t>(length));
    if (next.front() == '/') {
      path = next;
    } else {
      // A relative target counts from the folder of the link, not the current one: art/a pointing
      // to b becomes art/b.
      const std::size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + next;
    }
  }
  return path;  // a loop: whatever opens it will say so
}

std::optional<FileId> file_id(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link and its file get the same id.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::string destination(const std::string& path) {
  return destination_of_found(link_target(find_folded(path)));
}

std::string destination_of_found(const std::string& found) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = found;
  fs::path whole = fs::absolute(target, error);
  if (error) whole = target;
  // The folder may hold links of its own; the file's name is kept as the links left it.
  fs::path folder = fs::weakly_canonical(whole.parent_path(), error);
  if (error) folder = whole.parent_path().lexically_normal();
  return (folder / whole.filename()).string();
}

bool is_dos_device(std::string_view file_name) {
  // Without a dot, find gives npos and substr takes the whole name. COM1.ICN is cut to COM1 and
  // matches; COM10 fails the length test below.
  const std::string_view base = file_name.substr(0, file_name.find('.'));
  std::string upper;
  for (const char c : base) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::array<std::string_view, 5> kDevices = {"CON", "PRN", "AUX", "NUL",
                                                               "CLOCK$"};
  for (const std::string_view device : kDevices) {
    if (upper == device) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace disk
