// glyphcut: the headless program. It is linked statically, since a headless run is a whole
// process and start-up is most of its cost; when a window is wanted it hands the process
// over to glyphcut-window beside it, which links the desktop's libraries.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

std::string window_program() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "";
  path.resize(path.rfind('/') + 1);  // npos + 1: no folder
  return path + "glyphcut-window";
}

}  // namespace

int main(int argc, char** argv) {
  // A window, for the program's screen or for an icon, is the window program's: it gets the
  // same command line, in the same process, and returns only when it cannot start.
  const auto hand_over = [argv]() -> std::string {
    std::string program = window_program();
    argv[0] = program.data();
    ::execv(program.c_str(), argv);
    return "cannot start the window program '" + program + "': " + std::strerror(errno);
  };
  return host::process_main(
      argc, argv,
      [&hand_over](const host::Options&, std::vector<host::ScriptEvent>)
          -> std::variant<std::unique_ptr<pc::FrontEnd>, std::string> { return hand_over(); },
      [&hand_over](const std::string&, const std::vector<std::uint8_t>&, int, int, int) {
        return hand_over();
      });
}
