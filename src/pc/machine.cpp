#include "pc/machine.h"

#include <stdexcept>

namespace pc {
namespace {

Machine* g_current = nullptr;

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint8_t kMouseInterrupt = 0x33;

}  // namespace

Machine::Machine(const MachineConfig& config)
    : ega_(config.ega ? std::make_unique<Ega>() : nullptr),
      memory_(ega_.get()),
      video_bios_(*this, config.ega),
      mouse_(*this, config.mouse_driver),
      mouse_installed_(config.mouse),
      console_(video_bios_),
      heap_(config.heap_first_segment, config.heap_end_segment) {}

Machine::~Machine() = default;

UseMachine::UseMachine(Machine& machine) : previous_(g_current) { enter(&machine); }

UseMachine::~UseMachine() { enter(previous_); }

void UseMachine::enter(Machine* machine) {
  g_current = machine;
  detail::running_ram = machine != nullptr ? machine->memory().ram() : nullptr;
}

namespace detail {

std::uint8_t* running_ram = nullptr;

std::uint8_t peek_slow(std::uint32_t linear) { return Machine::current().memory().read(linear); }

void poke_slow(std::uint32_t linear, std::uint8_t value) {
  Machine::current().memory().write(linear, value);
}

}  // namespace detail

Machine& Machine::current() {
  if (g_current == nullptr) throw std::logic_error("no machine is running a program");
  return *g_current;
}

int Machine::run(const Program& program, const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.emplace_back("GLYPHCUT.EXE");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const UseMachine use(*this);
  struct AtEnd {  // what the run-time and DOS do when a program ends, however it ends
    Machine& self;
    ~AtEnd() {
      self.files_.close_all();
      self.console_.flush();
      self.sync_screen();
    }
  } at_end{*this};

  program.load();
  try {
    return program.main(static_cast<int>(storage.size()), argv.data());
  } catch (const ProcessExit& exit) {
    return exit.status;
  }
}

void Machine::interrupt(std::uint8_t number, CpuRegs& regs) {
  if (log_interrupts_) interrupt_log_.push_back({number, regs.ax});
  if (const auto hook = hooks_.find(number); hook != hooks_.end()) {
    hook->second(regs);
    return;
  }
  switch (number) {
    case kVideoInterrupt:
      video_bios_.service(regs);
      break;
    case kMouseInterrupt:
      if (mouse_installed_) mouse_.service(regs);
      break;
    default:  // the vector points at an IRET
      break;
  }
}

void Machine::hook_interrupt(std::uint8_t number, InterruptHandler handler) {
  hooks_[number] = std::move(handler);
}

void Machine::out_port(std::uint16_t port, std::uint8_t value) {
  if (!ega_) return;
  switch (port) {
    case kSequencerIndex:
      ega_->sequencer_index(value);
      break;
    case kSequencerData:
      ega_->sequencer_data(value);
      break;
    default:  // nothing else is wired
      break;
  }
}

std::uint8_t Machine::in_port(std::uint16_t port) {
  static_cast<void>(port);
  return 0xFF;  // an open bus
}

bool Machine::pump(Wait why) {
  sync_screen();
  return front_end_ != nullptr && front_end_->pump(*this, why);
}

std::uint64_t Machine::screen_generation() const {
  return (ega_ ? ega_->generation() : 0) + video_bios_.generation() + mouse_.generation();
}

void Machine::sync_screen() {
  const std::uint64_t now = screen_generation();
  if (front_end_ == nullptr || now == shown_generation_) return;
  shown_generation_ = now;
  front_end_->screen_changed(*this);
}

}  // namespace pc
