#include "window/video.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "window/window.h"

namespace window {
namespace {

// Room that a window manager's frame takes from the desktop.
constexpr int kDecorationRoom = 64;

// SDL wakes its own blocked wait by sending an event to the window over a second connection.
// When the window has just gone, the X server answers that with BadWindow, which Xlib's
// default handler would turn into the end of the process, with status 1. The error is read
// as SDL_Quit closes that connection, after SDL has put back the handler that it found at
// SDL_Init: so this one is installed first.
XErrorHandler g_x_errors = nullptr;

int tolerate_late_wakeups(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_x_errors != nullptr ? g_x_errors(display, error) : 0;
}

// When the X server goes away, Xlib calls its IO error handler and then exit(1), from wherever
// the program was, with words of its own. This one never returns: the cleanup removes every
// new file that is not in place yet (an icon is put in place only after the window is gone),
// one line says what happened, and the status is 2, as for any run that did not end well.
// SDL 2 sets no IO error handler, so this one stays to the end.
std::atomic<void (*)() noexcept> g_cleanup{nullptr};
constexpr char kLostMidRun[] = "glyphcut: the display went away; nothing was saved\n";
constexpr char kLostViewer[] = "glyphcut: the display went away\n";
std::atomic<const char*> g_lost_says{kLostMidRun};
static_assert(std::atomic<void (*)() noexcept>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free);

[[noreturn]] int display_lost(Display*) {
  if (void (*cleanup)() noexcept = g_cleanup.load()) cleanup();
  const char* says = g_lost_says.load();
  for (std::size_t left = std::strlen(says); left > 0;) {
    const ssize_t written = ::write(STDERR_FILENO, says, left);
    if (written <= 0) break;
    says += written;
    left -= static_cast<std::size_t>(written);
  }
  ::_exit(2);
}

// SDL's video on the desktop that the environment names, and only there: left to itself, SDL
// 2.26 takes its offscreen driver where no display answers, and the program would wait for a
// mouse in a window that nobody can see. SDL_VIDEODRIVER, if set, still chooses the driver,
// and any driver but a desktop's is refused. Returns an empty string, or why not, naming the
// display that was tried.
std::string start_desktop_video() {
  std::string drivers;
  std::string displays;
  for (const auto& [variable, driver] :
       {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    if (!drivers.empty()) {
      drivers += ',';
      displays += " or ";
    }
    drivers += driver;
    displays += value;
  }
  std::string cannot = "cannot open a window";
  if (!displays.empty()) cannot.append(" on ").append(displays);
  cannot += ": ";
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  XSetIOErrorHandler(display_lost);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return cannot + SDL_GetError();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0)) {
    return "";
  }
  std::string why = cannot + "SDL's video driver is '" + (driver != nullptr ? driver : "none") +
                    "', which shows no window on a desktop";
  SDL_Quit();
  return why;
}

}  // namespace

std::string start_video(Role role) {
  g_lost_says.store(role == Role::cut ? kLostMidRun : kLostViewer);
  // A tool's window does not switch off the desktop's compositor.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The desktop ties the window to glyphcut.desktop (StartupWMClass) by its X11 class or
  // Wayland app id, which SDL would take from this program's own name, glyphcut-window. SDL 2.26
  // reads them from the environment only; one that the user set stays.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", "glyphcut", 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "glyphcut", 0);
  if (g_x_errors == nullptr) g_x_errors = XSetErrorHandler(tolerate_late_wakeups);
  if (std::string why = start_desktop_video(); !why.empty()) return why;
  // X11 takes our few changed rectangles straight from shared memory. SDL's default there, a
  // texture drawn through OpenGL, redraws the whole window for every frame and makes the
  // window anew for its first one. Other drivers have no surface of their own and keep it.
  if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  return "";
}

Room desktop_room() {
  SDL_Rect room{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &room) != 0) room = {0, 0, 640, 480};
  return {room.x, room.y, room.w, room.h - kDecorationRoom};
}

void on_display_lost(void (*cleanup)() noexcept) { g_cleanup.store(cleanup); }

}  // namespace window
