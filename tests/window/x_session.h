// A desktop of the test's own: an Xvfb server on a free display, glyphcut started on it, and
// what a user or a window manager does there: find the window by its title, move the X
// server's pointer and press its button (with xdotool), read the screen's pixels and ask the
// window to close.
//
// Nothing here asserts: a helper that cannot do its job says so in what it returns, and the
// caller decides. The X server and every process started here die with the test.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tool/pcx_fixture.h"

namespace window::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// Calls `done` every `every` until it holds or `timeout` has passed; says whether it held.
template <class Predicate>
bool wait_until(Predicate done, Milliseconds timeout,
                std::chrono::microseconds every = std::chrono::microseconds(2000)) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(every);
  }
}

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// How a child ended, as a shell reports it.
inline int exit_status(int wstatus) {
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

struct Command {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // set, or unset
  std::filesystem::path cwd = ".";
  std::filesystem::path out = "/dev/null";
  std::filesystem::path err = "/dev/null";
  int inherited_fd = -1;  // stays open in the child
};

// Starts a command with standard input closed; it is killed if the test dies first.
inline pid_t start(const Command& command) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open(command.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(command.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) ::_exit(127);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  if (command.inherited_fd >= 0) ::fcntl(command.inherited_fd, F_SETFD, 0);
  if (::chdir(command.cwd.c_str()) != 0) ::_exit(127);
  for (const auto& [name, value] : command.env) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::string> copies(command.argv);
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// The exit status of a child, or nothing if it was still running at the timeout; it is then
// killed, so that nothing outlives the check.
inline std::optional<int> wait_for_exit(pid_t pid, Milliseconds timeout) {
  int wstatus = 0;
  const bool ended = wait_until([&] { return ::waitpid(pid, &wstatus, WNOHANG) == pid; }, timeout,
                                std::chrono::microseconds(1000));
  if (ended) return exit_status(wstatus);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &wstatus, 0);
  return std::nullopt;
}

// User plus system time of a running (or not yet reaped) process, all its threads together.
inline double cpu_seconds(pid_t pid) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Times a process (all its threads) has gone to sleep of itself, each one a later wake-up:
// the voluntary context switches of /proc/PID/task/*/status. -1 if it cannot be read.
inline long wakeups(pid_t pid) {
  long total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::istringstream status(slurp(task.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(line.substr(24));
    }
  }
  return error ? -1 : total;
}

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] bool contains(int px, int py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
  }
};

// Pixels as 0xRRGGBB, row after row.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  [[nodiscard]] std::uint32_t at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)];
  }
};

// Where two images of one size differ, leaving out `ignored`.
struct Difference {
  int count = 0;
  Rect bounds;  // of the differing pixels
  int first_x = -1, first_y = -1;
  std::uint32_t seen = 0, wanted = 0;  // at the first
};

inline Difference compare(const Image& seen, const Image& wanted, Rect ignored = {}) {
  Difference d;
  if (seen.width != wanted.width || seen.height != wanted.height) {
    d.count = -1;
    return d;
  }
  int left = seen.width, top = seen.height, right = -1, bottom = -1;
  for (int y = 0; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      if (seen.at(x, y) == wanted.at(x, y) || ignored.contains(x, y)) continue;
      if (d.count++ == 0) {
        d.first_x = x;
        d.first_y = y;
        d.seen = seen.at(x, y);
        d.wanted = wanted.at(x, y);
      }
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (d.count > 0) d.bounds = {left, top, right - left + 1, bottom - top + 1};
  return d;
}

inline std::string describe(const Difference& d) {
  if (d.count < 0) return "the sizes differ";
  std::ostringstream s;
  s << d.count << " pixels differ, within " << d.bounds.width << "x" << d.bounds.height << " at "
    << d.bounds.x << "," << d.bounds.y << "; first at " << d.first_x << "," << d.first_y << ": "
    << std::hex << d.seen << " instead of " << d.wanted;
  return s.str();
}

// Xvfb on the first free display, with a true-colour screen of `screen` (WIDTHxHEIGHTxDEPTH).
class XServer {
 public:
  explicit XServer(const std::string& screen = "1280x1024x24") {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      problem_ = "cannot start an X server: no pipe";
      return;
    }
    pid_ = start({.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                           "-nolisten", "tcp"},
                  .err = logs_.file("xvfb.log"),
                  .inherited_fd = fds[1]});
    ::close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) continue;
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
      const std::string log = slurp(logs_.file("xvfb.log"));
      problem_ = "cannot start an X server: Xvfb gave no display number" +
                 (log.empty() ? std::string(" (is it installed? Debian: xvfb)") : ": " + log);
      return;
    }
    name_ = ":" + number;
    // A window can vanish between two requests about it; that is an answer, not a fault.
    ::XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = ::XOpenDisplay(name_.c_str());
    if (display_ == nullptr) {
      problem_ = "cannot start an X server: Xvfb came up on " + name_ + " but refuses clients";
      return;
    }
    const Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
      problem_ = "the X server's screen is not 8-bit-per-channel RGB";
      ::XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  ~XServer() {
    if (display_ != nullptr) ::XCloseDisplay(display_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      wait_for_exit(pid_, 5s);
    }
  }

  // The server dies at once, as when it crashes, under whatever is on it; only this side's
  // connection is closed first. Says whether it was running.
  bool crash() {
    if (display_ == nullptr || pid_ <= 0) return false;
    ::XCloseDisplay(display_);
    display_ = nullptr;
    ::kill(pid_, SIGKILL);
    wait_for_exit(pid_, 5s);
    pid_ = -1;
    return true;
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty while the server runs; otherwise why it does not.
  [[nodiscard]] const std::string& problem() const { return problem_; }
  [[nodiscard]] bool running() const { return display_ != nullptr; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] Display* display() const { return display_; }
  [[nodiscard]] pid_t pid() const { return pid_; }

  // A viewable window whose title starts with `prefix`, anywhere in the tree; 0 if none.
  [[nodiscard]] ::Window find_window(const std::string& prefix) const {
    return find_under(DefaultRootWindow(display_), prefix);
  }

  [[nodiscard]] std::string title(::Window w) const {
    const Atom utf8 = ::XInternAtom(display_, "UTF8_STRING", False);
    const Atom net_name = ::XInternAtom(display_, "_NET_WM_NAME", False);
    std::string text;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (::XGetWindowProperty(display_, w, net_name, 0, 1024, False, utf8, &type, &format, &count,
                             &after, &data) == Success &&
        data != nullptr) {
      text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) ::XFree(data);
    if (text.empty()) {
      char* name = nullptr;
      if (::XFetchName(display_, w, &name) != 0 && name != nullptr) text = name;
      if (name != nullptr) ::XFree(name);
    }
    return text;
  }

  // The window's WM_CLASS, as "instance.class"; empty if it has none.
  [[nodiscard]] std::string wm_class(::Window w) const {
    XClassHint hint{};
    if (::XGetClassHint(display_, w, &hint) == 0) return "";
    std::string both = std::string(hint.res_name != nullptr ? hint.res_name : "") + "." +
                       (hint.res_class != nullptr ? hint.res_class : "");
    if (hint.res_name != nullptr) ::XFree(hint.res_name);
    if (hint.res_class != nullptr) ::XFree(hint.res_class);
    return both;
  }

  // The window's inside, in root (screen) coordinates.
  [[nodiscard]] Rect client_area(::Window w) const {
    XWindowAttributes a{};
    ::XGetWindowAttributes(display_, w, &a);
    int x = 0, y = 0;
    ::Window child = 0;
    ::XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }

  // What the screen shows in `area` (root coordinates). The X server's own pointer sprite is
  // never part of it.
  [[nodiscard]] Image grab(Rect area) const {
    Image image{area.width, area.height, {}};
    XImage* x = ::XGetImage(display_, DefaultRootWindow(display_), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                            AllPlanes, ZPixmap);
    if (x == nullptr) return {};
    image.rgb.resize(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
      for (int i = 0; i < area.width; ++i) {
        image.rgb[static_cast<std::size_t>(y * area.width + i)] =
            static_cast<std::uint32_t>(XGetPixel(x, i, y) & 0xFFFFFF);
      }
    }
    XDestroyImage(x);
    return image;
  }

  // What a window manager's close button sends; false if the window is gone.
  bool close(::Window w) const {
    XWindowAttributes a{};
    if (::XGetWindowAttributes(display_, w, &a) == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = ::XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(::XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    ::XSendEvent(display_, w, False, NoEventMask, &event);
    ::XSync(display_, False);
    return true;
  }

  // Counts the windows mapped on the screen from now on.
  void watch_maps() {
    ::XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    ::XSync(display_, False);
  }
  int maps_seen() {
    ::XSync(display_, False);
    while (::XPending(display_) > 0) {
      XEvent event;
      ::XNextEvent(display_, &event);
      if (event.type == MapNotify) ++maps_;
    }
    return maps_;
  }

  // The X server's pointer, driven by xdotool through the XTEST extension; each returns once
  // the server has taken the event.
  bool move_pointer(int x, int y) const {
    return xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  }
  bool press() const { return xdotool({"mousedown", "1"}); }
  bool release() const { return xdotool({"mouseup", "1"}); }
  // The focus goes to a window at once, as a window manager or another program gives it.
  void set_focus(::Window w) const {
    ::XSetInputFocus(display_, w, RevertToPointerRoot, CurrentTime);
    ::XSync(display_, False);
  }
  // A window of the test's own, mapped at `area`, that can take the focus.
  ::Window other_window(Rect area) const {
    const ::Window w = ::XCreateSimpleWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                                             static_cast<unsigned>(area.width),
                                             static_cast<unsigned>(area.height), 0, 0, 0);
    ::XMapWindow(display_, w);
    ::XSync(display_, False);
    return w;
  }
  // A click where the pointer is; with `focusing`, the window comes to the front and takes
  // the focus just before, as a window manager does for a click into a window behind.
  bool click(::Window focusing = 0) const {
    std::vector<std::string> args;
    if (focusing != 0) args = {"windowfocus", "--sync", std::to_string(focusing)};
    for (const char* part : {"mousedown", "1", "mouseup", "1"}) args.emplace_back(part);
    return xdotool(args);
  }
  // Keys by their X names, pressed and released in turn, to the window that has the focus
  // (with no window manager, the one under the pointer or the last one focused), 2 ms apart
  // as xdotool paces them: part of the input, not a wait for the program.
  bool focus(::Window w) const { return xdotool({"windowfocus", "--sync", std::to_string(w)}); }
  bool keys(const std::vector<std::string>& names) const {
    std::vector<std::string> args = {"key", "--delay", "2"};
    args.insert(args.end(), names.begin(), names.end());
    return xdotool(args);
  }
  bool key_down(const std::string& name) const { return xdotool({"keydown", name}); }
  bool key_up(const std::string& name) const { return xdotool({"keyup", name}); }

 private:
  ::Window find_under(::Window parent, const std::string& prefix) const {
    ::Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (::XQueryTree(display_, parent, &root, &up, &children, &count) == 0) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      XWindowAttributes a{};
      if (::XGetWindowAttributes(display_, children[i], &a) == 0 || a.map_state != IsViewable) {
        continue;
      }
      if (title(children[i]).rfind(prefix, 0) == 0) {
        found = children[i];
      } else {
        found = find_under(children[i], prefix);
      }
    }
    if (children != nullptr) ::XFree(children);
    return found;
  }

  bool xdotool(std::vector<std::string> args) const {
    args.insert(args.begin(), "xdotool");
    const pid_t pid = start({.argv = args, .env = {{"DISPLAY", name_}}});
    return wait_for_exit(pid, 5s) == 0;
  }

  fixture::TempDir logs_;
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  std::string problem_;
  int maps_ = 0;
};

// The name of a local X display that no server holds: neither its socket nor its lock file
// exists. High numbers, since Xvfb -displayfd takes the lowest free ones.
inline std::string unused_display() {
  for (int n = 4242;; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
        !std::filesystem::exists("/tmp/.X" + number + "-lock")) {
      return ":" + number;
    }
  }
}

// glyphcut running on an X server, as started from a desktop's terminal; killed if it is
// still running when this ends.
class Glyphcut {
 public:
  Glyphcut(const XServer& x, const std::vector<std::string>& args,
           const std::filesystem::path& cwd) {
    // The server drops the window of an earlier run some time after that process is gone, and
    // may give the next one the same id.
    wait_until([&] { return x.find_window("GLYPHCUT") == 0; }, 5s);
    Command command{.cwd = cwd, .out = logs_.file("out"), .err = logs_.file("err")};
    command.argv.push_back(GLYPHCUT_BINARY);
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.env = {{"DISPLAY", x.name()}, {"WAYLAND_DISPLAY", std::nullopt}};
#ifdef GLYPHCUT_LSAN_SUPPRESSIONS
    // The desktop's libraries keep some of their allocations until the process ends.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    command.env.emplace_back("LSAN_OPTIONS", std::string(lsan != nullptr ? lsan : "") +
                                                 ":suppressions=" GLYPHCUT_LSAN_SUPPRESSIONS);
#endif
    pid_ = start(command);
  }
  ~Glyphcut() {
    if (!status_) wait_for_exit(pid_, 0ms);
  }
  Glyphcut(const Glyphcut&) = delete;
  Glyphcut& operator=(const Glyphcut&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }

  [[nodiscard]] bool running() {
    int wstatus = 0;
    if (!status_ && ::waitpid(pid_, &wstatus, WNOHANG) == pid_) status_ = exit_status(wstatus);
    return !status_;
  }

  // Its exit status, or nothing if it had to be killed at the timeout.
  std::optional<int> wait(Milliseconds timeout) {
    if (!status_) {
      status_ = wait_for_exit(pid_, timeout);
      if (!status_) status_ = -1;
    }
    if (*status_ < 0) return std::nullopt;
    return status_;
  }

  // Its window, once mapped with a title that starts with "GLYPHCUT"; 0 if none came before
  // the timeout or the process ended.
  ::Window wait_for_window(const XServer& x, Milliseconds timeout = 15s) {
    ::Window w = 0;
    wait_until([&] { return (w = x.find_window("GLYPHCUT")) != 0 || !running(); }, timeout,
               std::chrono::microseconds(1000));
    return w;
  }

  [[nodiscard]] double cpu_seconds() const { return testing::cpu_seconds(pid_); }
  [[nodiscard]] std::string out() const { return slurp(logs_.file("out")); }
  [[nodiscard]] std::string err() const { return slurp(logs_.file("err")); }

 private:
  fixture::TempDir logs_;
  pid_t pid_ = -1;
  std::optional<int> status_;  // -1: killed at a timeout
};

}  // namespace window::testing
