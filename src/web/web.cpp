// The page's front end: the machine's screen on the page's canvas, its mouse fed from the
// page's pointer, its keys from the page's keyboard, and the program's words as text on the
// page. The picture and the icon live on the machine's drive in memory.
//
// The program runs on the page's one thread. When it waits with nothing to do, the pump sleeps
// through Asyncify until the page has an event for it, so a waiting program costs the page
// nothing and the page's own handlers run in the meantime. The handlers only queue what
// happened (page.js); the pump takes the queue, so the machine changes only on its own thread
// of control, between the program's polls. The frame, the controls and the live box are the
// screen library's (src/screen), shared with the window.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/program.h"
#include "pc/console.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/memory_drive.h"
#include "screen/controls.h"
#include "screen/frame.h"
#include "screen/live_box.h"

namespace {

// What the page's queue holds, four numbers an event (page.js).
enum EventKind : int { kMove = 1, kButtons = 2, kKey = 3, kStop = 4 };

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
EM_JS(void, show_frame, (const std::uint8_t* rgba), {
  Module.showFrame(HEAPU8.subarray(rgba, rgba + 640 * 350 * 4));
});
EM_JS(void, show_status, (const char* text), {
  Module.showStatus(UTF8ToString(text));
});
EM_JS(void, show_text, (const char* text, int waits_for_key), {
  Module.showText(UTF8ToString(text), waits_for_key !== 0);
});
EM_ASYNC_JS(void, pause_for_page, (), {
  await new Promise(resolve => setTimeout(resolve, 0));
});
// clang-format on

class Page final : public pc::FrontEnd {
 public:
  explicit Page(std::string picture) : picture_(std::move(picture)), frame_(screen::kFrameBytes) {}

  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    take_events(machine);
    if (stopped_) return pc::Pump::switched_off;
    box_.follow(machine.mouse());
    show_words(machine, why == pc::Wait::key);

    const bool whole = screen::frame_is_whole(why, idle, machine.mouse());
    if (whole && machine.video_bios().graphics() && machine.screen_generation() != presented_ &&
        emscripten_get_now() >= last_frame_ + kFrameMilliseconds) {
      present(machine);
    }

    const bool waiting = idle && machine.input().empty();
    if (waiting) {
      // Show what the program has drawn before sleeping on it.
      if (whole && machine.video_bios().graphics() && machine.screen_generation() != presented_) {
        present(machine);
      }
      wait_for_event();
      last_pause_ = emscripten_get_now();
      take_events(machine);
    } else if (emscripten_get_now() >= last_pause_ + kBusyMilliseconds) {
      pause_for_page();
      last_pause_ = emscripten_get_now();
    }
    return stopped_ ? pc::Pump::switched_off : pc::Pump::go_on;
  }

  void before_mode_set(pc::Machine& machine, std::uint8_t mode) override {
    // Back to text: the canvas keeps the last picture, with what the program printed in it.
    if (mode != pc::kModeEgaHigh && machine.video_bios().graphics() &&
        machine.screen_generation() != presented_) {
      present(machine);
    }
  }

  // The program's words so far, and the status line, once more after the run.
  void finish(pc::Machine& machine) {
    show_words(machine, false);
    show_status("");
  }

 private:
  void take_events(pc::Machine& machine) {
    std::array<int, 4> e{};
    while (take_event(e.data()) != 0) {
      switch (e[0]) {
        case kMove:
          machine.input().move(e[1], e[2]);
          break;
        case kButtons:
          machine.input().buttons(static_cast<std::uint16_t>(e[1]));
          break;
        case kKey:
          // A BIOS key word for the keys that type nothing; a character otherwise.
          if (e[2] != 0) {
            machine.input().key(static_cast<std::uint16_t>(e[2]));
          } else if (const std::uint8_t ch = pc::cp437_of(static_cast<char32_t>(e[1])); ch != 0) {
            machine.input().key(ch);
          }
          break;
        case kStop:
          stopped_ = true;
          break;
        default:
          break;
      }
    }
  }

  void show_words(pc::Machine& machine, bool waits_for_key) {
    const std::string& said = machine.console().transcript();
    if (said.size() == words_shown_ && waits_for_key == waited_for_key_) return;
    words_shown_ = said.size();
    waited_for_key_ = waits_for_key;
    show_text(pc::cp437_to_utf8(said).c_str(), waits_for_key ? 1 : 0);
  }

  void present(pc::Machine& machine) {
    const pc::Ega& ega = *machine.ega();
    screen::compose(ega, machine.mouse(), frame_.data());
    std::array<pc::Rgb, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      colours[i] = pc::palette_rgb(ega.palette(static_cast<int>(i)));
    }
    rgba_.resize(frame_.size() * 4);
    for (std::size_t i = 0; i < frame_.size(); ++i) {
      const pc::Rgb c = colours[frame_[i] & 15];
      rgba_[4 * i] = c.r;
      rgba_[4 * i + 1] = c.g;
      rgba_[4 * i + 2] = c.b;
      rgba_[4 * i + 3] = 0xFF;
    }
    show_frame(rgba_.data());
    presented_ = machine.screen_generation();
    last_frame_ = emscripten_get_now();
    std::string status = picture_;
    if (const std::string box = screen::describe(box_.state()); !box.empty()) status += " - " + box;
    if (status != status_) {
      status_ = std::move(status);
      show_status(status_.c_str());
    }
  }

  std::string picture_;
  screen::LiveBox box_;
  std::vector<std::uint8_t> frame_;  // colour indices
  std::vector<std::uint8_t> rgba_;
  std::uint64_t presented_ = ~std::uint64_t{0};
  double last_frame_ = -1e9;
  double last_pause_ = 0;
  std::string status_;
  std::size_t words_shown_ = ~std::size_t{0};
  bool waited_for_key_ = false;
  bool stopped_ = false;
};

std::string g_icon;  // the last run's icon, empty when it saved none

}  // namespace

extern "C" {

// Runs the program on `name`.PCX, which holds the `size` bytes at `picture`, on a fresh
// machine. Returns the program's exit status, or -1 when the page stopped the run. The icon,
// if the run saved one, is then at glyphcut_icon().
EMSCRIPTEN_KEEPALIVE int glyphcut_cut(const char* name, const std::uint8_t* picture,
                                      std::size_t size) {
  g_icon.clear();
  const std::string base(name);
  pc::MemoryDrive drive(
      {{base + ".PCX", std::string(reinterpret_cast<const char*>(picture), size)}});
  pc::Machine machine;
  machine.files().use_drive(&drive);
  Page page(base + ".PCX");
  machine.attach(&page);
  const pc::RunResult result = machine.run(core::kGlyphcut, {base});
  machine.attach(nullptr);
  page.finish(machine);
  if (result.ending != pc::Ending::program) return -1;
  if (const std::string* icon = drive.file(base + ".ICN")) g_icon = *icon;
  return result.status;
}

EMSCRIPTEN_KEEPALIVE const char* glyphcut_icon() { return g_icon.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t glyphcut_icon_size() { return g_icon.size(); }

}  // extern "C"
