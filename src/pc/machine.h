// One small PC: memory, the EGA adapter, the video BIOS, the mouse driver, the keyboard, the
// console and the DOS files, and the run of one program on them.
//
// The program is native code. It reaches the machine through the run-time in pc/dos.h, which
// finds the machine that is running it through Machine::current().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/arena.h"
#include "pc/console.h"
#include "pc/cpu_regs.h"
#include "pc/dos_files.h"
#include "pc/ega.h"
#include "pc/front_end.h"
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
  std::uint16_t heap_end_segment = 0xA000;
};

// How a program ends before returning from main: exit() throws this to the machine's run.
struct ProcessExit {
  int status;
};

// A program as the machine loads it: `load` puts its data back to the values it starts with,
// as loading the program from disk would, and `main` is its entry point.
struct Program {
  void (*load)();
  int (*main)(int argc, char** argv);
};

struct InterruptCall {
  std::uint8_t number;
  std::uint16_t ax;
  friend bool operator==(const InterruptCall&, const InterruptCall&) = default;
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
  // `args`. Returns the exit status. Open files are flushed and closed afterwards.
  int run(const Program& program, const std::vector<std::string>& args);

  void attach(FrontEnd* front_end) { front_end_ = front_end; }

  // Software interrupt `number` with the registers in `regs`, answered in place. A vector
  // that nothing serves returns at once and leaves the registers as they were.
  void interrupt(std::uint8_t number, CpuRegs& regs);
  using InterruptHandler = std::function<void(CpuRegs&)>;
  void hook_interrupt(std::uint8_t number, InterruptHandler handler);  // for tests

  void out_port(std::uint16_t port, std::uint8_t value);
  [[nodiscard]] std::uint8_t in_port(std::uint16_t port);

  // Called by the devices when the program waits for input.
  bool pump(Wait why);
  // Tells the front end about a change of the screen, if there was one since it was last told.
  void sync_screen();
  [[nodiscard]] std::uint64_t screen_generation() const;

  void log_interrupts(bool on) { log_interrupts_ = on; }
  [[nodiscard]] const std::vector<InterruptCall>& interrupt_log() const { return interrupt_log_; }

  Memory& memory() { return memory_; }
  [[nodiscard]] Ega* ega() { return ega_.get(); }
  [[nodiscard]] const Ega* ega() const { return ega_.get(); }
  VideoBios& video_bios() { return video_bios_; }
  [[nodiscard]] const VideoBios& video_bios() const { return video_bios_; }
  MouseDriver& mouse() { return mouse_; }
  [[nodiscard]] const MouseDriver& mouse() const { return mouse_; }
  [[nodiscard]] bool mouse_installed() const { return mouse_installed_; }
  Keyboard& keyboard() { return keyboard_; }
  Console& console() { return console_; }
  DosFiles& files() { return files_; }
  Arena& heap() { return heap_; }

 private:
  std::unique_ptr<Ega> ega_;
  Memory memory_;
  VideoBios video_bios_;
  MouseDriver mouse_;
  bool mouse_installed_;
  Keyboard keyboard_;
  Console console_;
  DosFiles files_;
  Arena heap_;
  FrontEnd* front_end_ = nullptr;
  std::uint64_t shown_generation_ = ~std::uint64_t{0};
  std::map<std::uint8_t, InterruptHandler> hooks_;
  bool log_interrupts_ = false;
  std::vector<InterruptCall> interrupt_log_;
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
