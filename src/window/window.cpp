// The window front end: the machine's screen in an SDL2 window on the desktop. The desktop's
// pointer, its buttons and the window's keys go through the shared controls into the
// machine's input queue.
#include "window/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "pc/cp437.h"
#include "pc/machine.h"
#include "screen/controls.h"
#include "screen/frame.h"
#include "screen/live_box.h"
#include "screen/paced_script.h"
#include "screen/status.h"
#include "tool/main/glyphcut.h"
#include "window/focus_clicks.h"
#include "window/keys.h"
#include "window/signal_wake.h"
#include "window/video.h"

namespace window {
namespace {

using Clock = std::chrono::steady_clock;
using screen::Box;
using screen::CellRect;
using std::chrono::milliseconds;

// A frame at most every 1/120 s: a mouse that reports a thousand times a second costs no
// more than the display shows.
constexpr auto kFrameInterval = std::chrono::microseconds(8333);
// How often a busy program's polls look for the desktop's events.
constexpr milliseconds kBusyLook{2};
// How long the last picture stays up when the program goes back to text mode, so that what
// it printed last (the capture line) can be read.
constexpr milliseconds kLastPictureHold{500};
// How long the status line names the keys, before it follows the pointer.
constexpr milliseconds kHintTime{4000};

// The picture's name as the program opens it, without its folder.
std::string picture_name(const host::Options& options) {
  if (options.program_args.empty()) return "";
  std::vector<char> name(glyphcut::kFileNameSize);
  if (!glyphcut::make_file_name(name, options.program_args.front().c_str(), "PCX")) return "";
  const std::string path(name.data());
  return path.substr(path.rfind('/') + 1);
}

// The window's title: short, so that a desktop's task bar shows it whole. The live box is in
// the status line.
std::string title_of(const host::Options& options) {
  const std::string picture = picture_name(options);
  return picture.empty() ? "GLYPHCUT" : "GLYPHCUT - " + picture;
}

std::uint16_t button_bit(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return pc::kMouseLeftButton;
    case SDL_BUTTON_RIGHT:
      return pc::kMouseRightButton;
    case SDL_BUTTON_MIDDLE:
      return pc::kMouseMiddleButton;
    default:
      return 0;
  }
}

// Says on stderr where the screen is not shown as asked: a --scale too large for the desktop
// is lowered, and a desktop too small even for scale 1 shows the screen shrunk.
void say_fitted(int asked, const screen::WindowView& view) {
  if (view.scale > 0 && view.scale >= asked) return;
  const std::string what = asked > 0
                               ? "--scale " + std::to_string(asked) + " does not fit the desktop"
                               : "the screen does not fit the desktop at scale 1";
  const std::string how =
      view.scale > 0 ? "showing the screen at scale " + std::to_string(view.scale)
                     : "showing the screen shrunk to " + std::to_string(view.window.w) + " x " +
                           std::to_string(view.window.h) + ", some of its rows or columns left out";
  std::fprintf(stderr, "glyphcut: %s; %s\n", what.c_str(), how.c_str());
}

class Window final : public pc::FrontEnd {
 public:
  Window(SDL_Window* window, const host::Options& options, std::vector<core::ScriptEvent> events)
      : window_(window),
        four_by_three_(options.keep_aspect),
        frame_(screen::kFrameBytes),
        shown_(screen::kFrameBytes) {
    if (!events.empty()) script_.emplace(std::move(events));
    wake_.emplace();
  }

  ~Window() override {
    wake_.reset();
    if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    const bool new_run = !run_begun_;
    if (new_run) {  // the first, or a box was abandoned
      run_begun_ = true;
      controls_.start(machine.mouse());
      outcome_ = screen::Outcome::none;
      redraw_all_ = true;
    }
    if (!machine.video_bios().graphics()) {
      // Nothing to show: text goes to the terminal, and no key comes from it.
      return pc::Pump::no_more_input;
    }
    if (!shown_window_) {
      show(machine);
    } else if (new_run) {
      meet_desktop_pointer(machine);
    }
    controls_.set_key_wait(why == pc::Wait::key);
    // Asking the desktop for events costs more than a poll of the program: ask when the
    // program has caught up with what it was fed, and now and then while it is busy.
    const Clock::time_point now = Clock::now();
    if (idle || why == pc::Wait::key || now >= next_look_) {
      drain(machine);
      next_look_ = now + kBusyLook;
    }
    if (const auto answer = stop()) return *answer;
    if (script_) script_->play(machine, Clock::now());
    follow(machine);

    const bool whole = screen::frame_is_whole(why, idle, machine.mouse());
    if (whole && stale(machine) && Clock::now() >= last_frame_ + kFrameInterval) present(machine);

    if (idle && machine.input().empty()) wait_for_event(machine, whole && stale(machine));
    if (const auto answer = stop()) return *answer;
    if (script_ && script_->finished()) machine.input().close();
    if (script_ && why == pc::Wait::key && !script_->key_left()) return pc::Pump::no_more_input;
    return pc::Pump::go_on;
  }

  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    if (!shown_window_ || mode == pc::kModeEgaHigh) return;
    // Back to text: what the program printed last in the picture stays up for a moment.
    if (!closed_ && !machine.break_requested() && stale(machine)) {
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
    // A run that starts again keeps its window up.
    if (outcome_ == screen::Outcome::abandon) return;
    SDL_HideWindow(window_);
    shown_window_ = false;
  }

 private:
  // Why the run ends now, if it does.
  std::optional<pc::Pump> stop() {
    if (closed_) return pc::Pump::switched_off;
    if (outcome_ == screen::Outcome::abandon) {
      run_begun_ = false;  // a fresh run follows, on a new machine
      return pc::Pump::abandoned;
    }
    if (outcome_ == screen::Outcome::leave) return pc::Pump::left;
    return std::nullopt;
  }

  void show(pc::Machine& machine) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_window_ = true;
    redraw_all_ = true;
    hint_until_ = Clock::now() + kHintTime;
    fit();
    meet_desktop_pointer(machine);
  }

  // The driver's cursor starts where the desktop's pointer is, when that is over the window.
  void meet_desktop_pointer(pc::Machine& machine) {
    int x = 0, y = 0, left = 0, top = 0, w = 0, h = 0;
    SDL_GetGlobalMouseState(&x, &y);
    SDL_GetWindowPosition(window_, &left, &top);
    SDL_GetWindowSize(window_, &w, &h);
    x -= left;
    y -= top;
    if (x >= 0 && y >= 0 && x < w && y < h) {
      show_desktop_pointer(x, y);
      if (!script_) pointer_at(machine, x, y, true);
    }
  }

  // What the status line is about.
  struct Said {
    screen::BoxState box;
    bool key_wait;
    bool keys;
    friend bool operator==(const Said&, const Said&) = default;
  };
  Said said() const { return {box_.state(), controls_.key_wait(), Clock::now() < hint_until_}; }

  // Whether the window shows less than it should: the screen or the status line changed.
  bool stale(const pc::Machine& machine) const {
    return redraw_all_ || machine.screen_generation() != presented_ || said() != said_;
  }

  // Lays the screen out in the window as it is now. Returns whether that changed anything.
  bool fit() {
    // A desktop without a window manager lets the window be made smaller than its least size.
    int w = 0, h = 0, least_w = 0, least_h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowMinimumSize(window_, &least_w, &least_h);
    if (w < least_w || h < least_h) {
      SDL_SetWindowSize(window_, std::max(w, least_w), std::max(h, least_h));
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || (surface->w == surface_w_ && surface->h == surface_h_)) return false;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    layout_ = screen::Layout(surface->w, surface->h, four_by_three_, true);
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

  // Blocks for the desktop's next event, or until something of the window's own is due: a
  // frame held back, or the script's next step. With nothing due the process sleeps until the
  // desktop (or a signal, through SignalWake) has something. The title's hint goes with the
  // first frame after its time.
  void wait_for_event(pc::Machine& machine, bool frame_pending) {
    std::optional<Clock::time_point> until;
    const auto due = [&until](Clock::time_point at) {
      if (!until || at < *until) until = at;
    };
    if (frame_pending) due(last_frame_ + kFrameInterval);
    if (script_ && !script_->finished()) due(script_->next_due());
    SDL_Event event;
    bool woken = false;
    if (!until) {
      woken = SDL_WaitEvent(&event) != 0;
    } else if (const auto wait = std::chrono::ceil<milliseconds>(*until - Clock::now()).count();
               wait > 0) {
      woken = SDL_WaitEventTimeout(&event, static_cast<int>(wait)) != 0;
    }
    if (woken) {
      handle(machine, event);
      drain(machine);
    }
    if (script_) script_->play(machine, Clock::now());
    follow(machine);
  }

  // What the live box shows, and what the loupe keeps clear of.
  void follow(const pc::Machine& machine) {
    box_.follow(machine.mouse());
    const screen::BoxState& b = box_.state();
    controls_.keep_clear(
        b.held ? Box{std::min(b.x1, b.x2), std::min(b.y1, b.y2), b.width(), b.height()}
               : Box{0, 0, 0, 0});
  }

  void handle(pc::Machine& machine, const SDL_Event& event) {
    if (handle_window_event(event)) return;
    pc::Input& input = machine.input();
    switch (event.type) {
      case SDL_MOUSEMOTION:
        show_desktop_pointer(event.motion.x, event.motion.y);
        if (!script_) pointer_at(machine, event.motion.x, event.motion.y, false);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (script_) return;
        const std::uint16_t bit = button_bit(event.button.button);
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (down && focus_clicks_.activates(event.button.timestamp)) {
          // Where no window manager gives the clicked window the focus, it takes it.
          if (focus_clicks_.unfocused()) SDL_SetWindowInputFocus(window_);
          activation_buttons_ |= bit;
          return;
        }
        if (!down && (activation_buttons_ & bit) != 0) {
          activation_buttons_ = static_cast<std::uint16_t>(activation_buttons_ & ~bit);
          return;
        }
        pointer_at(machine, event.button.x, event.button.y, false);
        controls_.button(input, bit, down);
        return;
      }
      case SDL_KEYUP:
        if (!script_) controls_.key_up(input, key_of(event.key.keysym.sym));
        return;
      case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        if (key.sym == SDLK_c && (key.mod & KMOD_CTRL) != 0) {
          machine.request_break();  // as Ctrl+C in the terminal
          return;
        }
        if (script_) return;
        const screen::Outcome outcome =
            controls_.key_down(input, key_of(key.sym), (key.mod & KMOD_SHIFT) != 0,
                               event.key.repeat != 0, bios_key(key.sym));
        if (outcome == screen::Outcome::overlays) {
          redraw_all_ = true;
        } else if (outcome != screen::Outcome::none) {
          outcome_ = outcome;
        }
        return;
      }
      case SDL_TEXTINPUT:
        if (script_) return;
        for (const char32_t c : pc::decode_utf8(event.text.text)) controls_.typed(input, c);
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
      case SDL_WINDOWEVENT_ENTER:
        entered_ = true;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        focus_clicks_.gained(event.window.timestamp);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        focus_clicks_.lost();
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

  void pointer_at(pc::Machine& machine, int x, int y, bool entered) {
    controls_.pointer_at(machine.input(), layout_.screen_x(out_x(x)), layout_.screen_y(out_y(y)),
                         entered || entered_);
    entered_ = false;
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
      colours_[screen::kGuideColour] = SDL_MapRGB(target->format, 0xFF, 0x00, 0xFF);
      colours_[screen::kLoupeGridColour] = SDL_MapRGB(target->format, 0x40, 0x40, 0x40);
      colours_[screen::kLoupeTextColour] = SDL_MapRGB(target->format, 0xFF, 0xC8, 0x00);
      for (std::size_t i = 0; i < status_colours_.size(); ++i) {
        const std::uint32_t rgb = screen::kStatusRgb[i];
        status_colours_[i] =
            SDL_MapRGB(target->format, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
      }
      redraw_all_ = true;
    }
    screen::compose(ega, machine.mouse(), frame_.data(), controls_.overlays());

    std::vector<CellRect> cells;
    if (redraw_all_) {
      cells.push_back({0, screen::kCellsPerRow - 1, 0, pc::kScreenHeight - 1});
    } else {
      cells = screen::changed_cells(shown_.data(), frame_.data());
    }
    // The status line: only the characters that changed are drawn again.
    const Said now_said = said();
    const screen::StatusLine status =
        screen::status_line(now_said.box, now_said.key_wait, now_said.keys);
    const std::vector<Box> status_parts = redraw_all_
                                              ? std::vector<Box>{layout_.status()}
                                              : screen::status_changes(layout_, status_, status);
    if (!cells.empty() || !status_parts.empty()) {
      if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
      if (redraw_all_) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
      auto* pixels = static_cast<std::uint32_t*>(target->pixels);
      const int pitch = target->pitch / 4;
      std::vector<SDL_Rect> rects;
      for (const CellRect& c : cells) {
        screen::paint(layout_, frame_.data(), colours_, c, pixels, pitch);
        const Box b = screen::output_box(layout_, c);
        if (b.w > 0 && b.h > 0) rects.push_back({b.x, b.y, b.w, b.h});
      }
      for (const Box& b : status_parts) {
        screen::paint_status(layout_, status, status_colours_, b, pixels, pitch);
        if (b.w > 0 && b.h > 0) rects.push_back({b.x, b.y, b.w, b.h});
      }
      if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
      if (redraw_all_ || rects.size() > kMostRects) rects = {{0, 0, surface->w, surface->h}};
      if (canvas_ != nullptr) {
        for (SDL_Rect r : rects) SDL_BlitSurface(canvas_, &r, surface, &r);
      }
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
      if (!cells.empty()) std::swap(frame_, shown_);
    }
    status_ = status;
    said_ = now_said;
    redraw_all_ = false;
    presented_ = machine.screen_generation();
    last_frame_ = Clock::now();
  }

  // Beyond this many rectangles one bounding update costs the display less than many.
  static constexpr std::size_t kMostRects = 48;

  SDL_Window* window_;
  bool four_by_three_;
  std::optional<screen::PacedScript> script_;
  bool run_begun_ = false;  // the run on the machine has had its first turn
  screen::Controls controls_;
  screen::Outcome outcome_ = screen::Outcome::none;  // an abandon or a leave, once asked for
  bool entered_ = false;  // the desktop's pointer has just come into the window
  FocusClicks focus_clicks_;
  std::uint16_t activation_buttons_ = 0;  // pressed to bring the window forward: not passed on
  std::optional<SignalWake> wake_;        // up while SDL's events are
  screen::LiveBox box_;
  screen::StatusLine status_;  // as the window shows it
  Said said_{};                // what that line is about

  bool shown_window_ = false;
  bool closed_ = false;
  bool redraw_all_ = true;
  std::uint64_t presented_ = ~std::uint64_t{0};
  Clock::time_point last_frame_{};
  Clock::time_point next_look_{};

  int surface_w_ = 0, surface_h_ = 0;
  double pixels_per_point_ = 1.0;
  screen::Layout layout_;
  SDL_Surface* canvas_ = nullptr;
  std::array<std::uint8_t, 16> palette_{};
  std::array<std::uint32_t, screen::kFrameColours> colours_{};
  std::array<std::uint32_t, screen::kStatusColours> status_colours_{};
  Clock::time_point hint_until_{};   // the status line names the keys until then
  std::vector<std::uint8_t> frame_;  // being composed
  std::vector<std::uint8_t> shown_;  // on the window
};

}  // namespace

std::variant<std::unique_ptr<pc::FrontEnd>, std::string> open(
    const host::Options& options, std::vector<core::ScriptEvent> events) {
  // Our own handlers turn Ctrl+C and SIGTERM into a clean end of the run.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Every click reaches the window, where FocusClicks tells the one that only brings it
  // forward. SDL's own rule on X11 drops a press within 10 ms of the focus, but not its
  // release, and misses one that comes later.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A drag that leaves the window goes on to the screen's edge instead of being lost.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  if (std::string why = start_video(Role::cut); !why.empty()) return why;
  const Room room = desktop_room();
  const screen::WindowView view =
      screen::window_size(options.scale, options.keep_aspect, {room.w, room.h});
  // Centred in the desktop's usable area, and never above or left of it.
  const int x = room.x + std::max(0, (room.w - view.window.w) / 2);
  const int y = room.y + std::max(0, (room.h - view.window.h) / 2);
  SDL_Window* window =
      SDL_CreateWindow(title_of(options).c_str(), x, y, view.window.w, view.window.h,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // The surface is made while the window is hidden: where SDL has to make the window anew for
  // it, that does not show.
  if (window == nullptr || SDL_GetWindowSurface(window) == nullptr) {
    std::string why = std::string("cannot open a window: ") + SDL_GetError();
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
    return why;
  }
  const screen::Size least = screen::min_window_size(options.keep_aspect, {room.w, room.h});
  SDL_SetWindowMinimumSize(window, least.w, least.h);
  say_fitted(options.scale, view);
  return std::make_unique<Window>(window, options, std::move(events));
}

}  // namespace window
