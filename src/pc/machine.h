// One small PC: memory, the EGA adapter, the video BIOS, the mouse driver, the keyboard, the
// console and the DOS files, and the run of one program on them.
//
// The program is native code. It reaches the machine through the run-time in pc/dos.h, which
// finds the machine that is running it through Machine::current().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/arena.h"
#include "pc/console.h"
#include "pc/cpu_regs.h"
#include "pc/dos_files.h"
#include "pc/ega.h"
#include "pc/front_end.h"
#include "pc/hardware.h"
#include "pc/input.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse_driver.h"
#include "pc/video_bios.h"

namespace pc {

struct MachineConfig {
  bool ega = true;    // false: no graphics adapter answers
  bool mouse = true;  // false: nothing serves interrupt 33h
  MouseDriverConfig mouse_driver;
  // Conventional memory left to the program's heap: 80 KiB for DOS and the program, then
  // everything up to the video memory at A000h, 560 KiB.
  std::uint16_t heap_first_segment = 0x1400;
  std::uint16_t heap_end_segment = kVideoSegment;
};

// How a program ends before returning from main: exit() throws this to the machine's run.
struct ProcessExit {
  int status;
};

// How a run ended.
enum class Ending {
  program,       // main returned, or the program called exit: the status is the program's
  switched_off,  // the front end switched the machine off (its window was closed)
  interrupted,   // a break (Ctrl+C) reached DOS
  input_ended,   // the program kept polling the mouse after the front end said that no more
                 // input would come
  abandoned,     // the front end abandoned the box being pulled, to start the run again
  left,          // the user left the front end (Escape with no box)
};

struct RunResult {
  Ending ending;
  int status;  // the program's exit status; 0 when the run did not end by the program
};

// A program as the machine loads it: `load` puts its data back to the values it starts with,
// as loading the program from disk would, and `main` is its entry point.
struct Program {
  void (*load)();
  int (*main)(int argc, char** argv);
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The machine whose program is running; only valid inside run().
  static Machine& current();

  // Loads the program and runs main(argc, argv) with argv[0] = "GLYPHCUT.EXE" followed by
  // `args`. Open files are flushed and closed afterwards. A run that does not end by the
  // program (switched off, a break, input that ran out) ends with text mode restored and
  // without the files that it created and did not finish.
  RunResult run(const Program& program, const std::vector<std::string>& args);

  void attach(FrontEnd* front_end) { front_end_ = front_end; }

  // Software interrupt `number` with the registers in `regs`, answered in place by the
  // handler in its vector. A vector that nothing serves returns at once and leaves the
  // registers as they were.
  void interrupt(std::uint8_t number, CpuRegs& regs);
  // The interrupt vectors, read and set as with DOS's functions 35h and 25h. At power-on 10h
  // holds the video BIOS and, with a mouse, 33h the mouse driver; every other vector is empty,
  // an IRET. A handler put in front of another chains to it by calling the one it replaced.
  // A handler does not change its own vector while it runs.
  using InterruptHandler = std::function<void(CpuRegs&)>;
  [[nodiscard]] const InterruptHandler& vector(std::uint8_t number) const {
    return vectors_[number];
  }
  // Returns the handler that was there.
  InterruptHandler set_vector(std::uint8_t number, InterruptHandler handler);

  void out_port(std::uint16_t port, std::uint8_t value);

  // Where the front ends push the mouse's moves and buttons and the keys.
  Input& input() { return input_; }

  // The program waits for input: a key, or the mouse's state, which it reads through a
  // function of interrupt 33h (interrupt() calls this before the driver answers). Delivers
  // the queued input that is due and gives the front end its turn. Returns false when no
  // input will come; ends the run when the front end says so or a break is pending.
  bool poll(Wait why);
  // Called by the video BIOS before a mode set.
  void before_mode_set(std::uint8_t mode);
  // Increases with every change of what a front end shows: planes, palette, mode, text
  // screen, text cursor, mouse cursor.
  [[nodiscard]] std::uint64_t screen_generation() const;

  // Ctrl+C: safe to call from a signal handler. The run ends at its next wait for input or
  // at its next file operation that could change a file.
  void request_break() noexcept { break_requested_.store(true, std::memory_order_relaxed); }
  [[nodiscard]] bool break_requested() const noexcept {
    return break_requested_.load(std::memory_order_relaxed);
  }
  // Ends the run if a break is pending: DOS checks for Ctrl+C at its calls.
  void check_break();

  Memory& memory() { return memory_; }
  [[nodiscard]] Ega* ega() { return ega_.get(); }
  [[nodiscard]] const Ega* ega() const { return ega_.get(); }
  VideoBios& video_bios() { return video_bios_; }
  [[nodiscard]] const VideoBios& video_bios() const { return video_bios_; }
  MouseDriver& mouse() { return mouse_; }
  [[nodiscard]] const MouseDriver& mouse() const { return mouse_; }
  Keyboard& keyboard() { return keyboard_; }
  Console& console() { return console_; }
  DosFiles& files() { return files_; }
  Arena& heap() { return heap_; }

 private:
  std::unique_ptr<Ega> ega_;
  Memory memory_;
  VideoBios video_bios_;
  MouseDriver mouse_;
  Keyboard keyboard_;
  Console console_;
  DosFiles files_;
  Arena heap_;
  FrontEnd* front_end_ = nullptr;
  Input input_;
  std::atomic<bool> break_requested_{false};
  std::uint64_t last_activity_ = 0;  // what the program and the front end had done by the last poll
  int quiet_polls_ = 0;              // mouse polls in a row that found nothing changed
  int polls_without_input_ = 0;      // mouse polls since the front end said no input would come
  // Changes whenever the program changed the screen or the front end fed the mouse.
  [[nodiscard]] std::uint64_t activity() const;

  std::array<InterruptHandler, 256> vectors_;
};

// Makes a machine the one that the run-time serves, for as long as it lives. Machine::run
// does this; tests that call a program's routines directly do it themselves.
class UseMachine {
 public:
  explicit UseMachine(Machine& machine);
  ~UseMachine();
  UseMachine(const UseMachine&) = delete;
  UseMachine& operator=(const UseMachine&) = delete;

 private:
  static void enter(Machine* machine);
  Machine* previous_;
};

}  // namespace pc
