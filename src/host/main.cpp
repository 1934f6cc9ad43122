// glyphcut: the headless program. It is linked statically unless built otherwise, since a
// headless run is a whole process and start-up is most of its cost; when a window is wanted it
// hands the process over to glyphcut-window, which links the desktop's libraries. A build without
// the window (GLYPHCUT_WINDOW=OFF) has no glyphcut-window, and this program then has no window to
// give.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

#ifdef GLYPHCUT_WINDOW_DIR_FROM_BIN
namespace {

// Where glyphcut-window can be, from the real folder of this program: beside it in the build
// folder, or where cmake --install puts it. Empty if that folder cannot be known, since a
// program found from anywhere else might not be ours.
std::vector<std::string> window_programs() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return {};
  std::string folder(self, static_cast<std::size_t>(length));
  folder.resize(folder.rfind('/') + 1);
  return {folder + "glyphcut-window", folder + GLYPHCUT_WINDOW_DIR_FROM_BIN "/glyphcut-window"};
}

// Runs the window program in this process with the same command line; returns only when it
// cannot, with why.
std::string hand_over(char** argv) {
  std::vector<std::string> programs = window_programs();
  if (programs.empty()) {
    return std::string("cannot find the window program: /proc/self/exe does not say where ") +
           "glyphcut is: " + std::strerror(errno);
  }
  char* const own_name = argv[0];
  for (std::string& program : programs) {
    argv[0] = program.data();
    ::execv(program.c_str(), argv);
    if (errno != ENOENT) {
      const int error = errno;
      argv[0] = own_name;
      return "cannot start the window program '" + program + "': " + std::strerror(error);
    }
  }
  argv[0] = own_name;
  return "cannot find the window program: neither '" + programs[0] + "' nor '" + programs[1] +
         "' exists";
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef GLYPHCUT_WINDOW_DIR_FROM_BIN
  // A window, for the program's screen or for an icon, is the window program's.
  return host::process_main(argc, argv, {.hand_over = [argv] { return hand_over(argv); }});
#else
  return host::process_main(argc, argv, {});
#endif
}
