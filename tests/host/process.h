// Runs the glyphcut binary as a user would, with standard input closed, and collects what it
// printed and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace host::testing {

// The program's first line on every run that gets as far as loading a picture.
inline constexpr char kLoading[] = "[ LOADING IMAGE ] - [ PLEASE WAIT ]\n";

// Whether stderr after a run holds one line only: that the icon saved was verified.
inline bool only_verified(const std::string& err) {
  return err.rfind("glyphcut: '", 0) == 0 &&
         err.find("' verified: it holds the screen's pixels in the box ") != std::string::npos &&
         err.find('\n') == err.size() - 1;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// In a forked child: standard input closed, standard output and error to files, no display, in
// `cwd`; then runs `command`, its first word looked up on PATH. Returns only when that fails.
inline void exec_in_child(std::vector<std::string> command, const std::filesystem::path& cwd,
                          const std::filesystem::path& out_path,
                          const std::filesystem::path& err_path) {
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  if (::chdir(cwd.c_str()) != 0) return;
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::execvp(argv[0], argv.data());
}

// g++ says that AddressSanitizer is on with a macro, clang with a feature test. Its shadow
// memory is not the program's: memory figures mean nothing under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
inline constexpr bool kUnderAsan = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderAsan = false;
#endif

// Whether this build has the window program: without it, glyphcut says so before it looks for
// a display.
#ifdef GLYPHCUT_WITH_WINDOW
inline constexpr bool kWindowBuilt = true;
#else
inline constexpr bool kWindowBuilt = false;
#endif

// Runs `command` as exec_in_child does (its first word looked up on PATH) and waits for it.
inline Outcome run_command(const std::vector<std::string>& command,
                           const std::filesystem::path& cwd = ".") {
  const auto dir = std::filesystem::temp_directory_path();
  const auto out_path = dir / ("glyphcut-out-" + std::to_string(::getpid()));
  const auto err_path = dir / ("glyphcut-err-" + std::to_string(::getpid()));
  const pid_t pid = ::fork();
  if (pid == 0) {
    exec_in_child(command, cwd, out_path, err_path);
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  outcome.out = slurp(out_path);
  outcome.err = slurp(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}

inline Outcome run_glyphcut(const std::vector<std::string>& args,
                            const std::filesystem::path& cwd = ".") {
  std::vector<std::string> command{GLYPHCUT_BINARY};
  command.insert(command.end(), args.begin(), args.end());
  return run_command(command, cwd);
}

}  // namespace host::testing
