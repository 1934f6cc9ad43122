// The page's front end: the machine's screen on the page's canvas, its pointer and keys from
// the page through the screen library's controls (the window's keys: arrows, Space, L, G,
// Escape), the live box handed to the page as numbers, and the program's words as text on the
// page. The picture and the icon live on the machine's drive in memory. Art of another kind
// (PNG, GIF, BMP, LBM, a PCX of 8 or 24 bits) is converted by the page's tools (tools.cpp)
// before it goes there.
//
// The program runs on the page's one thread. When it waits with nothing to do, the pump sleeps
// through Asyncify until the page has an event for it, so a waiting program costs the page
// nothing and the page's own handlers run in the meantime. The handlers only queue what
// happened (page.js); the pump takes the queue, so the machine changes only on its own thread
// of control, between the program's polls.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/picture.h"
#include "core/icon.h"
#include "core/program.h"
#include "pc/console.h"
#include "pc/cp437.h"
#include "pc/hardware.h"
#include "pc/machine.h"
#include "pc/memory_drive.h"
#include "screen/controls.h"
#include "screen/frame.h"
#include "screen/live_box.h"

namespace {

// What the page's queue holds, four numbers an event (page.js).
enum EventKind : int {
  kPointer = 1,  // x, y in screen pixels, and 1 when the pointer has just come onto the canvas
  kButton = 2,   // the driver's button bit, and 1 for down
  kKeyDown = 3,  // the page's key code, flags (kShift, kRepeat), the BIOS word or 0
  kKeyUp = 4,    // the page's key code
  kTyped = 5,    // a character
  kStop = 6,     // the page stops the run: another picture was chosen
};
constexpr int kShift = 1;
constexpr int kRepeat = 2;

// The page's key codes, in the order of screen::Key (page.js names them).
constexpr std::array kKeys = {screen::Key::other,    screen::Key::left,   screen::Key::right,
                              screen::Key::up,       screen::Key::down,   screen::Key::space,
                              screen::Key::loupe,    screen::Key::guides, screen::Key::escape,
                              screen::Key::backspace};

// What glyphcut_cut returns when no program status ends the run.
constexpr int kStopped = -1;    // the page stopped it
constexpr int kAbandoned = -2;  // the box was abandoned: the page starts the run again
constexpr int kLeft = -3;       // Escape with no box: the run ends, nothing saved

// At most this many frames a second reach the canvas.
constexpr double kFrameMilliseconds = 1000.0 / 120.0;
// While the program is busy, the page gets its thread back this often.
constexpr double kBusyMilliseconds = 50.0;

// clang-format off
// The page's side. Each reads or writes the page and returns at once, but for wait_for_event,
// which sleeps until the page has queued an event.
EM_ASYNC_JS(void, wait_for_event, (), {
  await Module.nextEvent();
});
EM_JS(int, take_event, (int* out), {
  const event = Module.events.shift();
  if (event === undefined) return 0;
  for (let i = 0; i < 4; ++i) HEAP32[(out >> 2) + i] = event[i];
  return 1;
});
EM_JS(void, show_frame, (const std::uint8_t* rgba, int x, int y, int w, int h), {
  Module.showFrame(HEAPU8.subarray(rgba, rgba + 640 * 350 * 4), x, y, w, h);
});
EM_JS(void, show_box, (int shown, int held, int x1, int y1, int x2, int y2, int width,
                       int height, int bytes, int fits), {
  Module.showBox({shown: shown !== 0, held: held !== 0, x1, y1, x2, y2, width, height, bytes,
                  fits: fits !== 0});
});
EM_JS(void, show_text, (const char* text, int waits_for_key), {
  Module.showText(UTF8ToString(text), waits_for_key !== 0);
});
EM_JS(void, show_overlays, (int loupe, int guides), {
  Module.showOverlays(loupe !== 0, guides !== 0);
});
EM_ASYNC_JS(void, pause_for_page, (), {
  await new Promise(resolve => setTimeout(resolve, 0));
});
// clang-format on

class Page final : public pc::FrontEnd {
 public:
  // `controls` outlive the run: the loupe and the guides stay as the user left them.
  explicit Page(screen::Controls& controls)
      : controls_(controls),
        frame_(screen::kFrameBytes),
        shown_(screen::kFrameBytes),
        rgba_(frame_.size() * 4) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    if (&machine != machine_) {
      machine_ = &machine;
      controls_.start(machine.mouse());
    }
    controls_.set_key_wait(why == pc::Wait::key);
    take_events(machine);
    if (const auto answer = stop()) return *answer;
    follow(machine);
    show_words(machine, why == pc::Wait::key);

    const bool whole = screen::frame_is_whole(why, idle, machine.mouse());
    if (whole && changed(machine) && emscripten_get_now() >= last_frame_ + kFrameMilliseconds) {
      present(machine);
    }

    if (idle && machine.input().empty()) {
      // Show what the program has drawn before sleeping on it.
      if (whole && changed(machine)) present(machine);
      wait_for_event();
      last_pause_ = emscripten_get_now();
      take_events(machine);
      follow(machine);
    } else if (emscripten_get_now() >= last_pause_ + kBusyMilliseconds) {
      pause_for_page();
      last_pause_ = emscripten_get_now();
    }
    return stop().value_or(pc::Pump::go_on);
  }

  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    // Back to text: the canvas keeps the last picture, with what the program printed in it.
    if (mode != pc::kModeEgaHigh && changed(machine)) present(machine);
    // The picture replaces the text screen: the words said so far (the loading line) are
    // gone from the screen, and so from the page.
    if (mode == pc::kModeEgaHigh) words_from_ = machine.console().transcript().size();
  }

  // The program's words once more after the run.
  void finish(pc::Machine& machine) { show_words(machine, false); }

  // What ended the run, if the page's keys ended it.
  [[nodiscard]] screen::Outcome outcome() const { return outcome_; }
  // The palette of the last picture shown, for the icon.
  [[nodiscard]] const std::array<std::uint8_t, 16>& palette() const { return palette_; }

 private:
  std::optional<pc::Pump> stop() const {
    if (stopped_) return pc::Pump::switched_off;
    if (outcome_ == screen::Outcome::abandon) return pc::Pump::abandoned;
    if (outcome_ == screen::Outcome::leave) return pc::Pump::left;
    return std::nullopt;
  }

  [[nodiscard]] bool changed(const pc::Machine& machine) const {
    return machine.video_bios().graphics() &&
           (redraw_all_ || machine.screen_generation() != presented_);
  }

  // Takes the page's events until the queue is empty or one of them ends the run; what comes
  // after an abandoned box stays queued for the run that starts again.
  void take_events(pc::Machine& machine) {
    pc::Input& input = machine.input();
    std::array<int, 4> e{};
    while (!stop() && take_event(e.data()) != 0) {
      switch (e[0]) {
        case kPointer:
          controls_.pointer_at(input, std::clamp(e[1], 0, pc::kScreenWidth - 1),
                               std::clamp(e[2], 0, pc::kScreenHeight - 1), e[3] != 0);
          break;
        case kButton:
          controls_.button(input, static_cast<std::uint16_t>(e[1]), e[2] != 0);
          break;
        case kKeyDown: {
          const screen::Outcome outcome =
              controls_.key_down(input, key_of(e[1]), (e[2] & kShift) != 0, (e[2] & kRepeat) != 0,
                                 static_cast<std::uint16_t>(e[3]));
          if (outcome == screen::Outcome::overlays) {
            redraw_all_ = true;
            show_overlays(controls_.overlays().loupe ? 1 : 0, controls_.overlays().guides ? 1 : 0);
          } else if (outcome != screen::Outcome::none) {
            outcome_ = outcome;
          }
          break;
        }
        case kKeyUp:
          controls_.key_up(input, key_of(e[1]));
          break;
        case kTyped:
          controls_.typed(input, static_cast<char32_t>(e[1]));
          break;
        case kStop:
          stopped_ = true;
          break;
        default:
          break;
      }
    }
  }

  static screen::Key key_of(int code) {
    return code >= 0 && code < static_cast<int>(kKeys.size())
               ? kKeys[static_cast<std::size_t>(code)]
               : screen::Key::other;
  }

  // The live box to the page when it changed, and the box the loupe keeps clear of.
  void follow(const pc::Machine& machine) {
    box_.follow(machine.mouse());
    const screen::BoxState& b = box_.state();
    controls_.keep_clear(
        b.held ? screen::Box{std::min(b.x1, b.x2), std::min(b.y1, b.y2), b.width(), b.height()}
               : screen::Box{0, 0, 0, 0});
    if (b == shown_box_) return;
    shown_box_ = b;
    show_box(b.shown ? 1 : 0, b.held ? 1 : 0, b.x1, b.y1, b.x2, b.y2, b.width(), b.height(),
             static_cast<int>(b.bytes()), b.fits() ? 1 : 0);
  }

  void show_words(pc::Machine& machine, bool waits_for_key) {
    const std::string& said = machine.console().transcript();
    const std::size_t from = std::min(words_from_, said.size());
    if (said.size() == words_end_ && from == words_shown_from_ &&
        waits_for_key == waited_for_key_) {
      return;
    }
    words_end_ = said.size();
    words_shown_from_ = from;
    waited_for_key_ = waits_for_key;
    show_text(pc::cp437_to_utf8(said.substr(from)).c_str(), waits_for_key ? 1 : 0);
  }

  void present(pc::Machine& machine) {
    const pc::Ega& ega = *machine.ega();
    if (ega.palette_registers() != palette_ || redraw_all_) {
      palette_ = ega.palette_registers();
      for (std::size_t i = 0; i < palette_.size(); ++i) colours_[i] = pc::palette_rgb(palette_[i]);
      // The overlays' colours are the window's: none of the EGA's, so they stand out.
      colours_[screen::kGuideColour] = {0xFF, 0x00, 0xFF};
      colours_[screen::kLoupeGridColour] = {0x40, 0x40, 0x40};
      colours_[screen::kLoupeTextColour] = {0xFF, 0xC8, 0x00};
      redraw_all_ = true;
    }
    screen::compose(ega, machine.mouse(), frame_.data(), controls_.overlays());

    std::vector<screen::CellRect> cells;
    if (redraw_all_) {
      cells.push_back({0, screen::kCellsPerRow - 1, 0, pc::kScreenHeight - 1});
    } else {
      cells = screen::changed_cells(shown_.data(), frame_.data());
    }
    if (!cells.empty()) {
      // Only the changed cells are converted, and one rectangle around them goes to the canvas.
      screen::CellRect all = cells.front();
      for (const screen::CellRect& c : cells) {
        all = {std::min(all.c0, c.c0), std::max(all.c1, c.c1), std::min(all.y0, c.y0),
               std::max(all.y1, c.y1)};
        for (int y = c.y0; y <= c.y1; ++y) {
          for (int x = 8 * c.c0; x < 8 * (c.c1 + 1); ++x) {
            const std::size_t i = static_cast<std::size_t>(y * pc::kScreenWidth + x);
            const pc::Rgb rgb = colours_[frame_[i] < colours_.size() ? frame_[i] : 0];
            rgba_[4 * i] = rgb.r;
            rgba_[4 * i + 1] = rgb.g;
            rgba_[4 * i + 2] = rgb.b;
            rgba_[4 * i + 3] = 0xFF;
          }
        }
      }
      show_frame(rgba_.data(), 8 * all.c0, all.y0, 8 * (all.c1 - all.c0 + 1), all.y1 - all.y0 + 1);
      std::swap(frame_, shown_);
    }
    redraw_all_ = false;
    presented_ = machine.screen_generation();
    last_frame_ = emscripten_get_now();
  }

  const pc::Machine* machine_ = nullptr;
  screen::Controls& controls_;
  screen::Outcome outcome_ = screen::Outcome::none;
  bool stopped_ = false;
  screen::LiveBox box_;
  screen::BoxState shown_box_{};  // as the page last heard of it
  std::array<std::uint8_t, 16> palette_ = pc::kDefaultPalette;
  std::array<pc::Rgb, screen::kFrameColours> colours_{};
  std::vector<std::uint8_t> frame_;  // colour indices, being composed
  std::vector<std::uint8_t> shown_;  // on the canvas
  std::vector<std::uint8_t> rgba_;   // the canvas's pixels
  bool redraw_all_ = true;
  std::uint64_t presented_ = ~std::uint64_t{0};
  double last_frame_ = -1e9;
  double last_pause_ = 0;
  std::size_t words_from_ = 0;  // where the words on the current screen begin
  std::size_t words_end_ = ~std::size_t{0};
  std::size_t words_shown_from_ = 0;
  bool waited_for_key_ = false;
};

screen::Controls g_controls;
// The last run's icon, empty when it saved none, in the colours of the picture it came from.
std::string g_icon;
std::array<std::uint8_t, 16> g_palette = pc::kDefaultPalette;
std::vector<std::uint8_t> g_icon_rgba;

}  // namespace

extern "C" {

// Whether the `size` bytes at `picture` are art that the page's tools convert for the program
// (or, for a PCX of 256 colours, try to): the one rule that the host follows too.
EMSCRIPTEN_KEEPALIVE bool glyphcut_wants_conversion(const std::uint8_t* picture, std::size_t size) {
  return convert::converted_kind(std::string_view(reinterpret_cast<const char*>(picture), size));
}

// Runs the program on `name`.PCX, which holds the `size` bytes at `picture`, on a fresh
// machine. Returns the program's exit status, or kStopped, kAbandoned or kLeft. The icon, if
// the run saved one, is then at glyphcut_icon().
EMSCRIPTEN_KEEPALIVE int glyphcut_cut(const char* name, const std::uint8_t* picture,
                                      std::size_t size) {
  g_icon.clear();
  g_icon_rgba.clear();
  const std::string base(name);
  pc::MemoryDrive drive(
      {{base + ".PCX", std::string(reinterpret_cast<const char*>(picture), size)}});
  pc::Machine machine;
  machine.files().use_drive(&drive);
  Page page(g_controls);
  machine.attach(&page);
  const pc::RunResult result = machine.run(core::kGlyphcut, {base});
  machine.attach(nullptr);
  page.finish(machine);
  g_palette = page.palette();
  switch (result.ending) {
    case pc::Ending::program:
      break;
    case pc::Ending::abandoned:
      return kAbandoned;
    case pc::Ending::left:
      return kLeft;
    default:
      return kStopped;
  }
  if (const std::string* icon = drive.file(base + ".ICN")) g_icon = *icon;
  return result.status;
}

EMSCRIPTEN_KEEPALIVE const char* glyphcut_icon() { return g_icon.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t glyphcut_icon_size() { return g_icon.size(); }

// The last run's icon as RGBA pixels, top row first, as --to-png draws it: each pixel in the
// colour that the picture's palette registers gave its index. Its width and height go to
// size[0] and size[1]; null when there is no icon.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* glyphcut_icon_rgba(int* size) {
  const auto parsed = core::parse_icon(g_icon);
  const auto* icon = std::get_if<core::Icon>(&parsed);
  if (icon == nullptr) return nullptr;
  const std::vector<std::uint8_t> rgb = core::icon_rgb(*icon, g_palette);
  g_icon_rgba.resize(rgb.size() / 3 * 4);
  for (std::size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
    std::copy_n(rgb.begin() + static_cast<std::ptrdiff_t>(i), 3,
                g_icon_rgba.begin() + static_cast<std::ptrdiff_t>(o));
    g_icon_rgba[o + 3] = 0xFF;
  }
  size[0] = icon->width;
  size[1] = icon->height;
  return g_icon_rgba.data();
}

}  // extern "C"
