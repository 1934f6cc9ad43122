#include "pc/machine.h"

#include <stdexcept>
#include <utility>

namespace pc {
namespace {

Machine* g_current = nullptr;

// Mouse polls in a row that find nothing changed before the program counts as idle: the
// selection reads the button, x and y in turn, so three quiet polls are one quiet pass.
constexpr int kQuietPolls = 3;
// Mouse polls after the front end said that no input would come before the program counts as
// stuck; the selection takes a handful after its final release.
constexpr int kPollsWithoutInput = 1024;

// Unwinds the program's frames to Machine::run when a run ends from outside the program.
struct Stop {
  Ending ending;
};

static_assert(std::atomic<bool>::is_always_lock_free, "request_break runs in signal handlers");

}  // namespace

Machine::Machine(const MachineConfig& config)
    : ega_(config.ega ? std::make_unique<Ega>() : nullptr),
      memory_(ega_.get()),
      video_bios_(*this, config.ega),
      mouse_(*this, config.mouse_driver),
      console_(video_bios_),
      heap_(config.heap_first_segment, config.heap_end_segment) {
  vectors_[kVideoInterrupt] = [this](CpuRegs& regs) { video_bios_.service(regs); };
  if (config.mouse) vectors_[kMouseInterrupt] = [this](CpuRegs& regs) { mouse_.service(regs); };
}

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

RunResult Machine::run(const Program& program, const std::vector<std::string>& args) {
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
      self.files_.finish_created();
      self.console_.flush();
    }
  } at_end{*this};

  quiet_polls_ = 0;
  polls_without_input_ = 0;
  last_activity_ = activity();
  program.load();
  try {
    return {Ending::program, program.main(static_cast<int>(storage.size()), argv.data())};
  } catch (const ProcessExit& exit) {
    return {Ending::program, exit.status};
  } catch (const Stop& stop) {
    // Nothing half done stays behind: files the run created and did not finish go, and the
    // screen goes back to text as the host's terminal expects. The front end is not asked to
    // show the last picture: the run did not end by its own choice.
    files_.close_all();
    files_.discard_created();
    FrontEnd* const front_end = front_end_;
    front_end_ = nullptr;
    if (video_bios_.mode() != kModeText) video_bios_.set_mode(kModeText);
    front_end_ = front_end;
    return {stop.ending, 0};
  }
}

void Machine::interrupt(std::uint8_t number, CpuRegs& regs) {
  const InterruptHandler& handler = vectors_[number];
  if (!handler) return;
  // The mouse moved while the program was busy: what is due reaches the driver before it
  // answers, as its hardware interrupt would have delivered it.
  if (number == kMouseInterrupt && MouseDriver::reads_input(regs.ax)) poll(Wait::mouse);
  handler(regs);
}

Machine::InterruptHandler Machine::set_vector(std::uint8_t number, InterruptHandler handler) {
  return std::exchange(vectors_[number], std::move(handler));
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
    case kGraphicsIndex:
      ega_->graphics_index(value);
      break;
    case kGraphicsData:
      ega_->graphics_data(value);
      break;
    default:  // nothing else is wired
      break;
  }
}

void Machine::check_break() {
  if (break_requested()) throw Stop{Ending::interrupted};
}

bool Machine::poll(Wait why) {
  check_break();
  const bool delivered = why == Wait::mouse ? input_.at_mouse_poll(mouse_, keyboard_)
                                            : input_.at_key_wait(mouse_, keyboard_);
  // Nothing can come from an empty queue that is closed, or that no front end feeds.
  const bool ended = input_.empty() && (input_.closed() || front_end_ == nullptr);
  bool idle = true;
  if (why == Wait::mouse) {
    quiet_polls_ = !delivered && activity() == last_activity_ ? quiet_polls_ + 1 : 0;
    idle = quiet_polls_ >= kQuietPolls && input_.empty();
  } else {
    idle = !keyboard_.has_key() && input_.empty();
  }
  Pump answer = ended ? Pump::no_more_input : Pump::go_on;
  if (front_end_ != nullptr) {
    const std::uint64_t before = activity();
    const Pump turn = front_end_->pump(*this, why, idle);
    if (turn != Pump::go_on || !ended) answer = turn;
    last_activity_ = activity();
    if (last_activity_ != before) quiet_polls_ = 0;  // the program has something to react to
  } else {
    last_activity_ = activity();
  }
  check_break();
  switch (answer) {
    case Pump::go_on:
      polls_without_input_ = 0;
      return true;
    case Pump::no_more_input:
      if (why == Wait::mouse && ++polls_without_input_ > kPollsWithoutInput) {
        throw Stop{Ending::input_ended};
      }
      return why == Wait::mouse || keyboard_.has_key();
    case Pump::switched_off:
      throw Stop{Ending::switched_off};
    case Pump::abandoned:
      throw Stop{Ending::abandoned};
    case Pump::left:
      throw Stop{Ending::left};
  }
  return false;
}

void Machine::before_mode_set(std::uint8_t mode) {
  if (front_end_ != nullptr) front_end_->before_mode_set(*this, mode);
}

std::uint64_t Machine::screen_generation() const {
  return (ega_ ? ega_->generation() : 0) + video_bios_.generation() + mouse_.generation();
}

std::uint64_t Machine::activity() const { return screen_generation() + mouse_.input_generation(); }

}  // namespace pc
