#include "window/window.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "pc/console.h"
#include "pc/machine.h"
#include "tool/main/glyphcut.h"
#include "window/desktop_mouse.h"
#include "window/frame.h"
#include "window/live_box.h"
#include "window/paced_script.h"

namespace window {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A frame at most every 1/120 s: a mouse that reports a thousand times a second costs no
// more than the display shows.
constexpr auto kFrameInterval = std::chrono::microseconds(8333);
// How long a blocked pump waits for an event before the program may poll again.
constexpr milliseconds kIdleWait{16};
// How often a busy program's polls look for the desktop's events.
constexpr milliseconds kBusyLook{2};
// How long the last picture stays up when the program goes back to text mode, so that what
// it printed last (the capture line) can be read.
constexpr milliseconds kLastPictureHold{500};
// How long the title names the keys of the loupe and the byte guides.
constexpr milliseconds kHintTime{4000};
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

// BIOS key words (scan code high, character low) of the keys that type no text.
std::optional<std::uint16_t> bios_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 0x1C0D;
    case SDLK_ESCAPE:
      return 0x011B;
    case SDLK_BACKSPACE:
      return 0x0E08;
    case SDLK_TAB:
      return 0x0F09;
    case SDLK_UP:
      return 0x4800;
    case SDLK_DOWN:
      return 0x5000;
    case SDLK_LEFT:
      return 0x4B00;
    case SDLK_RIGHT:
      return 0x4D00;
    case SDLK_HOME:
      return 0x4700;
    case SDLK_END:
      return 0x4F00;
    case SDLK_PAGEUP:
      return 0x4900;
    case SDLK_PAGEDOWN:
      return 0x5100;
    case SDLK_INSERT:
      return 0x5200;
    case SDLK_DELETE:
      return 0x5300;
    default:
      break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return static_cast<std::uint16_t>((0x3B + key - SDLK_F1) << 8);
  return std::nullopt;
}

// The picture's name as the program opens it, without its folder.
std::string picture_name(const host::Options& options) {
  if (options.program_args.empty()) return "";
  std::vector<char> name(glyphcut::kFileNameSize);
  if (!glyphcut::make_file_name(name, options.program_args.front().c_str(), "PCX")) return "";
  const std::string path(name.data());
  return path.substr(path.rfind('/') + 1);
}

class Window final : public pc::FrontEnd {
 public:
  Window(SDL_Window* window, const host::Options& options, std::vector<core::ScriptEvent> events)
      : window_(window),
        four_by_three_(options.keep_aspect),
        picture_(picture_name(options)),
        frame_(kFrameBytes),
        shown_(kFrameBytes) {
    if (!events.empty()) script_.emplace(std::move(events));
  }

  ~Window() override {
    if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    if (!machine.video_bios().graphics()) {
      // Nothing to show: text goes to the terminal, and no key comes from it.
      return pc::Pump::no_more_input;
    }
    if (!shown_window_) show();
    key_wait_ = why == pc::Wait::key;
    // Asking the desktop for events costs more than a poll of the program: ask when the
    // program has caught up with what it was fed, and now and then while it is busy.
    const Clock::time_point now = Clock::now();
    if (idle || why == pc::Wait::key || now >= next_look_) {
      drain(machine);
      next_look_ = now + kBusyLook;
    }
    if (closed_) return pc::Pump::switched_off;
    const bool fed = why == pc::Wait::mouse && desktop_.feed(machine.mouse());
    if (script_) script_->play(machine, Clock::now());
    box_.follow(machine.mouse());

    // A frame shows the screen only while it is whole: the program hides the cursor while it
    // erases and redraws its box, and polls in between.
    const bool whole = why == pc::Wait::key || idle || machine.mouse().cursor_visible();
    const bool changed = redraw_all_ || machine.screen_generation() != presented_;
    if (whole && changed && Clock::now() >= last_frame_ + kFrameInterval) present(machine);

    if (idle && !fed && !desktop_.pending()) {
      wait_for_event(machine, whole && machine.screen_generation() != presented_);
    }
    if (closed_) return pc::Pump::switched_off;
    if (script_ && (script_->finished() || (why == pc::Wait::key && !script_->key_left()))) {
      return pc::Pump::no_more_input;
    }
    return pc::Pump::go_on;
  }

  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    if (!shown_window_ || mode == pc::kModeEgaHigh) return;
    // Back to text: what the program printed last in the picture stays up for a moment.
    if (!closed_ && !machine.break_requested() &&
        (redraw_all_ || machine.screen_generation() != presented_)) {
      present(machine);
      const Clock::time_point until = Clock::now() + kLastPictureHold;
      while (!closed_ && !machine.break_requested() && Clock::now() < until) {
        SDL_Event event;
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long>(left.count(), 1)))) {
          handle_window_event(event);
        }
      }
    }
    SDL_HideWindow(window_);
    shown_window_ = false;
  }

 private:
  void show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_window_ = true;
    redraw_all_ = true;
    hint_until_ = Clock::now() + kHintTime;
    fit();
    // The driver's cursor starts where the desktop's pointer is, when that is over the window.
    int x = 0, y = 0, left = 0, top = 0, w = 0, h = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &left, &top);
    SDL_GetWindowSize(window_, &w, &h);
    x -= left;
    y -= top;
    if (x >= 0 && y >= 0 && x < w && y < h) {
      show_desktop_pointer(x, y);
      if (!script_) move(x, y);
    }
  }

  // Lays the screen out in the window as it is now. Returns whether that changed anything.
  bool fit() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || (surface->w == surface_w_ && surface->h == surface_h_)) return false;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    layout_ = Layout(surface->w, surface->h, four_by_three_);
    int points_w = 0;
    int points_h = 0;
    SDL_GetWindowSize(window_, &points_w, &points_h);
    pixels_per_point_ = points_w > 0 ? static_cast<double>(surface->w) / points_w : 1.0;
    if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
    canvas_ = nullptr;
    redraw_all_ = true;
    return true;
  }

  // Handles every event that is waiting.
  void drain(pc::Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(machine, event);
  }

  // Blocks for the next event, a frame at most, and handles what comes.
  void wait_for_event(pc::Machine& machine, bool frame_pending) {
    Clock::time_point until = Clock::now() + kIdleWait;
    if (frame_pending) until = std::min(until, last_frame_ + kFrameInterval);
    if (script_ && !script_->finished()) until = std::min(until, script_->next_due());
    const auto wait = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
    SDL_Event event;
    if (wait > 0 && SDL_WaitEventTimeout(&event, static_cast<int>(wait))) {
      handle(machine, event);
      drain(machine);
    }
    if (script_) script_->play(machine, Clock::now());
    box_.follow(machine.mouse());
  }

  // Keys go to the keyboard at once; the mouse's motion and buttons join the queue of the
  // desktop's mouse, which feeds them as the program polls.
  void handle(pc::Machine& machine, const SDL_Event& event) {
    if (handle_window_event(event)) return;
    switch (event.type) {
      case SDL_MOUSEMOTION:
        show_desktop_pointer(event.motion.x, event.motion.y);
        if (!script_) move(event.motion.x, event.motion.y);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (script_) return;
        const std::uint16_t bit = event.button.button == SDL_BUTTON_LEFT    ? pc::kMouseLeftButton
                                  : event.button.button == SDL_BUTTON_RIGHT ? pc::kMouseRightButton
                                  : event.button.button == SDL_BUTTON_MIDDLE
                                      ? pc::kMouseMiddleButton
                                      : 0;
        move(event.button.x, event.button.y);
        buttons_ = event.type == SDL_MOUSEBUTTONDOWN ? buttons_ | bit : buttons_ & ~bit;
        desktop_.set_buttons(buttons_);
        return;
      }
      case SDL_KEYUP:
        if (!script_ && !key_wait_) pointer_key(machine, event.key);
        return;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        if (key.sym == SDLK_c && (key.mod & KMOD_CTRL) != 0) {
          machine.request_break();  // as Ctrl+C in the terminal
          return;
        }
        if (script_) return;
        if (!key_wait_ && pointer_key(machine, event.key)) return;
        if (!key_wait_ && (key.sym == SDLK_l || key.sym == SDLK_g)) {
          (key.sym == SDLK_l ? overlays_.loupe : overlays_.guides) ^= true;
          redraw_all_ = true;
          return;
        }
        if (const auto word = bios_key(key.sym)) machine.keyboard().press(*word);
        return;
      }
      case SDL_TEXTINPUT:
        if (script_) return;
        for (const char32_t c : pc::decode_utf8(event.text.text)) {
          // Space holds the button then, and L and G switch the overlays.
          if (!key_wait_ && (c == U' ' || c == U'l' || c == U'L' || c == U'g' || c == U'G')) {
            continue;
          }
          if (const std::uint8_t ch = pc::cp437_of(c); ch != 0) machine.keyboard().press(ch);
        }
        return;
      default:
        return;
    }
  }

  // The events of the window itself. Returns whether the event was one.
  bool handle_window_event(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
      closed_ = true;
      return true;
    }
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        fit();
        redraw_all_ = true;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
        redraw_all_ = true;
        break;
      case SDL_WINDOWEVENT_LEAVE:
        SDL_ShowCursor(SDL_ENABLE);
        break;
      default:
        break;
    }
    return true;
  }

  // Window points to output pixels: a high-density display has more pixels than points.
  int out_x(int x) const { return static_cast<int>(std::lround(x * pixels_per_point_)); }
  int out_y(int y) const { return static_cast<int>(std::lround(y * pixels_per_point_)); }

  void move(int x, int y) { to_screen(layout_.screen_x(out_x(x)), layout_.screen_y(out_y(y))); }
  void to_screen(int x, int y) {
    aim_x_ = x;
    aim_y_ = y;
    aimed_ = true;
    desktop_.move(x, y);
  }

  // The keyboard pointer, while the program polls the mouse: the arrows move the pointer by
  // a screen pixel (with Shift by 8) from where it is headed, and Space holds the left button
  // while it is down; the desktop's key repeat neither presses nor releases it again.
  // Returns whether the key was one of these.
  bool pointer_key(const pc::Machine& machine, const SDL_KeyboardEvent& key) {
    if (key.keysym.sym == SDLK_SPACE) {
      if (key.repeat == 0) {
        buttons_ =
            static_cast<std::uint16_t>(key.type == SDL_KEYDOWN ? buttons_ | pc::kMouseLeftButton
                                                               : buttons_ & ~pc::kMouseLeftButton);
        desktop_.set_buttons(buttons_);
      }
      return true;
    }
    const int step = (key.keysym.mod & KMOD_SHIFT) != 0 ? 8 : 1;
    int dx = 0, dy = 0;
    switch (key.keysym.sym) {
      case SDLK_LEFT:
        dx = -step;
        break;
      case SDLK_RIGHT:
        dx = step;
        break;
      case SDLK_UP:
        dy = -step;
        break;
      case SDLK_DOWN:
        dy = step;
        break;
      default:
        return false;
    }
    if (key.type != SDL_KEYDOWN) return true;
    if (!aimed_) {
      aim_x_ = machine.mouse().x();
      aim_y_ = machine.mouse().y();
      aimed_ = true;
    }
    to_screen(std::clamp(aim_x_ + dx, 0, pc::kScreenWidth - 1),
              std::clamp(aim_y_ + dy, 0, pc::kScreenHeight - 1));
    return true;
  }

  // The desktop's pointer is hidden over the picture, where the driver's cursor stands for it.
  void show_desktop_pointer(int x, int y) {
    const Box& p = layout_.picture();
    const int ox = out_x(x);
    const int oy = out_y(y);
    const bool over = ox >= p.x && ox < p.x + p.w && oy >= p.y && oy < p.y + p.h;
    SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
  }

  void present(pc::Machine& machine) {
    fit();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    // We paint 32-bit pixels; a window of another depth gets them through a canvas.
    if (surface->format->BytesPerPixel != 4 && canvas_ == nullptr) {
      canvas_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (canvas_ == nullptr) return;
      redraw_all_ = true;
    }
    SDL_Surface* target = canvas_ != nullptr ? canvas_ : surface;

    const pc::Ega& ega = *machine.ega();
    if (ega.palette_registers() != palette_ || redraw_all_) {
      palette_ = ega.palette_registers();
      for (std::size_t i = 0; i < palette_.size(); ++i) {
        const pc::Rgb rgb = pc::palette_rgb(palette_[i]);
        colours_[i] = SDL_MapRGB(target->format, rgb.r, rgb.g, rgb.b);
      }
      // The overlays' colours are none of the EGA's, so they stand out on any picture.
      colours_[kGuideColour] = SDL_MapRGB(target->format, 0xFF, 0x00, 0xFF);
      colours_[kLoupeGridColour] = SDL_MapRGB(target->format, 0x40, 0x40, 0x40);
      colours_[kLoupeTextColour] = SDL_MapRGB(target->format, 0xFF, 0xC8, 0x00);
      redraw_all_ = true;
    }
    compose(ega, machine.mouse(), frame_.data(), overlays_);

    std::vector<CellRect> cells;
    if (redraw_all_) {
      cells.push_back({0, kCellsPerRow - 1, 0, pc::kScreenHeight - 1});
    } else {
      cells = changed_cells(shown_.data(), frame_.data());
    }
    if (!cells.empty()) {
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
      if (redraw_all_) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
      auto* pixels = static_cast<std::uint32_t*>(target->pixels);
      const int pitch = target->pitch / 4;
      std::vector<SDL_Rect> rects;
      for (const CellRect& c : cells) {
        paint(layout_, frame_.data(), colours_, c, pixels, pitch);
        const Box b = output_box(layout_, c);
        if (b.w > 0 && b.h > 0) rects.push_back({b.x, b.y, b.w, b.h});
      }
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
      if (redraw_all_ || rects.size() > kMostRects) rects = {{0, 0, surface->w, surface->h}};
      if (canvas_ != nullptr) {
        for (SDL_Rect r : rects) SDL_BlitSurface(canvas_, &r, surface, &r);
      }
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
      std::swap(frame_, shown_);
    }
    redraw_all_ = false;
    presented_ = machine.screen_generation();
    last_frame_ = Clock::now();
    std::string hinted = box_.title(picture_);
    if (Clock::now() < hint_until_) hinted += " - L: loupe, G: byte guides";
    if (std::string title = std::move(hinted); title != title_) {
      title_ = std::move(title);
      SDL_SetWindowTitle(window_, title_.c_str());
    }
  }

  // Beyond this many rectangles one bounding update costs the display less than many.
  static constexpr std::size_t kMostRects = 48;

  SDL_Window* window_;
  bool four_by_three_;
  std::string picture_;
  std::optional<PacedScript> script_;
  DesktopMouse desktop_;
  std::uint16_t buttons_ = 0;  // the desktop's, which the driver follows
  int aim_x_ = 0, aim_y_ = 0;  // where the last move sent the pointer, in screen pixels
  bool aimed_ = false;         // whether a move was sent yet
  bool key_wait_ = false;      // whether the program waits for a key: then keys are its own
  LiveBox box_;
  std::string title_;

  bool shown_window_ = false;
  bool closed_ = false;
  bool redraw_all_ = true;
  std::uint64_t presented_ = ~std::uint64_t{0};
  Clock::time_point last_frame_{};
  Clock::time_point next_look_{};

  int surface_w_ = 0, surface_h_ = 0;
  double pixels_per_point_ = 1.0;
  Layout layout_;
  SDL_Surface* canvas_ = nullptr;
  std::array<std::uint8_t, 16> palette_{};
  std::array<std::uint32_t, kFrameColours> colours_{};
  Overlays overlays_;
  Clock::time_point hint_until_{};   // the title names the overlays' keys until then
  std::vector<std::uint8_t> frame_;  // being composed
  std::vector<std::uint8_t> shown_;  // on the window
};

}  // namespace

namespace {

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

// SDL with the hints that both windows want. Returns an empty string, or why it cannot start.
std::string start_video() {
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

}  // namespace

std::variant<std::unique_ptr<pc::FrontEnd>, std::string> open(
    const host::Options& options, std::vector<core::ScriptEvent> events) {
  // Our own handlers turn Ctrl+C and SIGTERM into a clean end of the run.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that brings the window forward is also the press that starts a box.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A drag that leaves the window goes on to the screen's edge instead of being lost.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  g_lost_says.store(kLostMidRun);
  if (std::string why = start_video(); !why.empty()) return why;
  SDL_Rect room{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &room) != 0) room = {0, 0, 640, 480};
  const Size size =
      window_size(options.scale, options.keep_aspect, {room.w, room.h - kDecorationRoom});
  SDL_Window* window = SDL_CreateWindow(
      picture_name(options).empty() ? "GLYPHCUT" : ("GLYPHCUT - " + picture_name(options)).c_str(),
      SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
      SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // The surface is made while the window is hidden: where SDL has to make the window anew for
  // it, that does not show.
  if (window == nullptr || SDL_GetWindowSurface(window) == nullptr) {
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return why;
  }
  return std::make_unique<Window>(window, options, std::move(events));
}

std::string view(const std::string& title, const std::vector<std::uint8_t>& rgb, int width,
                 int height, int scale) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");  // Ctrl+C closes the viewer as it would any
  g_lost_says.store(kLostViewer);
  if (std::string why = start_video(); !why.empty()) return why;
  // The window fits the desktop, whatever the image's size: a window larger than the screen
  // shows only a part of it, and costs memory for the parts that nobody sees.
  SDL_Rect room{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &room) != 0) room = {0, 0, 640, 480};
  const ImageView shown = image_view(width, height, scale, {room.w, room.h - kDecorationRoom});
  const int window_w = shown.window.w;
  const int window_h = shown.window.h;
  if (shown.scale == 0) {
    std::fprintf(stderr,
                 "glyphcut: the icon, %d x %d, is larger than the desktop; showing it shrunk to "
                 "%d x %d, with some of its rows or columns left out (--to-png keeps every "
                 "pixel)\n",
                 width, height, window_w, window_h);
  } else if (scale > 0 && shown.scale < scale) {
    std::fprintf(stderr,
                 "glyphcut: --scale %d does not fit the desktop; showing the icon at scale %d\n",
                 scale, shown.scale);
  }
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, window_w,
                       window_h, SDL_WINDOW_SHOWN);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return why;
  }
  // Image pixel x covers window columns edge(x, width, window_w) up to edge(x + 1, ...): a
  // square of the scale, or, shrunk, one column or none.
  const auto edge = [](int i, int count, int span) {
    return static_cast<int>(static_cast<std::int64_t>(i) * span / count);
  };
  const auto paint = [&] {
    for (int y = 0; y < height; ++y) {
      const int top = edge(y, height, window_h);
      const int rows = edge(y + 1, height, window_h) - top;
      if (rows == 0) continue;
      for (int x = 0; x < width; ++x) {
        const int left = edge(x, width, window_w);
        const int columns = edge(x + 1, width, window_w) - left;
        if (columns == 0) continue;
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                               3;
        SDL_Rect square{left, top, columns, rows};
        SDL_FillRect(surface, &square,
                     SDL_MapRGB(surface->format, rgb[at], rgb[at + 1], rgb[at + 2]));
      }
    }
    SDL_UpdateWindowSurface(window);
  };
  paint();
  for (SDL_Event event; SDL_WaitEvent(&event) != 0;) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_KEYDOWN &&
         (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q))) {
      break;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
      surface = SDL_GetWindowSurface(window);
      if (surface != nullptr) paint();
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return "";
}

void on_display_lost(void (*cleanup)() noexcept) { g_cleanup.store(cleanup); }

}  // namespace window
