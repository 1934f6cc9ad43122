/*
 * Turns a typed name into the bytes the program reads and the host paths of its picture and icon.
 * The typed spelling is tried first, and a picture found under another one replaces it before the
 * two paths are worked out.
 */
#include "core/names.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "pc/cp437.h"
#include "tool/main/glyphcut.h"

namespace core {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string file_name(const std::string& program_bytes, const char* extension,
                      const pc::DosFiles& files) {
  std::vector<char> name(glyphcut::kFileNameSize);
  // An empty path tells the caller that no file name could be made.
  if (!glyphcut::make_file_name(name, program_bytes.c_str(), extension)) return "";
  return files.resolve(name.data());
}

}  // namespace

ProgramName program_name(const std::string& typed, pc::DosFiles& files) {
  ProgramName name{typed, typed, pc::NameBytes::host, "", ""};
  const auto to_program = [&](const std::string& host) {
    if (auto cp437 = pc::utf8_to_cp437(host)) {
      name.bytes = *cp437;
      name.spelling = pc::NameBytes::cp437;
    } else {
      name.bytes = host;
      name.spelling = pc::NameBytes::host;
    }
    // Set before any resolve below, because the files read the program's bytes by this spelling.
    files.set_name_bytes(name.spelling);
  };
  to_program(typed);

  std::vector<char> pcx(glyphcut::kFileNameSize);
  if (glyphcut::make_file_name(pcx, name.bytes.c_str(), "PCX")) {
    const std::string found = files.resolve(pcx.data());
    // Equal paths mean the typed spelling already fits; a missing file leaves it as it is.
    if (found != files.host_name(pcx.data()) && exists(found)) {
      // The picture's folder and its file name up to the first dot, as the program takes it.
      const std::size_t slash = found.rfind('/');
      std::string base = found.substr(slash + 1);  // npos + 1: no folder
      // For pics/MOON.PCX, slash is 4 and base shrinks to MOON, so host becomes pics/MOON. Without
      // a dot, find gives npos and min keeps the whole length.
      base.resize(std::min(base.find('.'), base.size()));
      name.host = found.substr(0, slash + 1) + base;
      to_program(name.host);
    }
  }
  name.picture = file_name(name.bytes, "PCX", files);
  name.icon = file_name(name.bytes, "ICN", files);
  return name;
}

std::string program_file(const ProgramName& name, const char* extension,
                         const pc::DosFiles& files) {
  return file_name(name.bytes, extension, files);
}

}  // namespace core
