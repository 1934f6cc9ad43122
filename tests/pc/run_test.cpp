/*
 * Runs tiny programs on the machine and checks what a run, the interrupt vectors and the C runtime
 * in dos do for them. A test puts the program in g_body; Machine::run loads it, calls entry, which
 * records the arguments and calls g_body, and turns the result into a status. Runtime calls need a
 * current machine, which a run supplies and which the tests without a run set up with UseMachine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/interrupt_recorder.h"
#include "pc/machine.h"
#include "pc/memory_drive.h"

namespace pc {
namespace {

// A tiny program for the machine to run.
int g_loads = 0;
// Cleared by load at the start of a run, so a value found afterwards was set in that run.
int g_value = 0;
std::vector<std::string> g_args;
int (*g_body)() = nullptr;

void load() {
  ++g_loads;
  g_value = 0;
}

int entry(int argc, char** argv) {
  // Copies the strings, so a test can look at them after the run has returned.
  g_args.assign(argv, argv + argc);
  return g_body();
}

const Program kProgram{&load, &entry};

// A file of 16 zero bytes for the programs to read: DOS files are regular files.
const std::string& zeros_file() {
  // The lambda runs once, on the first call, and later calls reuse the path. The process id keeps
  // test processes running side by side from sharing a file.
  static const std::string path = [] {
    std::string p = "/tmp/glyphcut-zeros-" + std::to_string(::getpid());
    std::FILE* f = std::fopen(p.c_str(), "wb");
    const char zeros[16] = {};
    std::fwrite(zeros, 1, sizeof zeros, f);
    std::fclose(f);
    return p;
  }();
  return path;
}

TEST(Run, MainsResultOrExitsStatusBecomesTheStatus) {
  Machine m;
  g_body = [] { return 3; };
  EXPECT_EQ(m.run(kProgram, {"ROSE", "extra"}).status, 3);
  EXPECT_EQ(g_args, (std::vector<std::string>{"GLYPHCUT.EXE", "ROSE", "extra"}));
  // The return type is spelled out because the body has no return statement: it would be deduced
  // as void, and the lambda would not convert to g_body's type.
  g_body = []() -> int {
    dos::printf("before ");
    dos::exit(5);
  };
  EXPECT_EQ(m.run(kProgram, {}).status, 5);
  EXPECT_EQ(m.console().transcript(), "before ");
}

TEST(Run, EachRunLoadsTheProgramAfreshAndClosesWhatItLeftOpen) {
  // Static, because g_body is a plain function pointer: its lambda cannot capture, but it can name
  // a static variable.
  static MemoryDrive drive(std::map<std::string, std::string>{{"ZEROS", std::string(16, '\0')}});
  Machine m;
  m.files().use_drive(&drive);
  const int loads = g_loads;
  g_body = [] {
    dos::FILE* f = dos::fopen("ZEROS", "rb");
    g_value = f != nullptr ? static_cast<int>(drive.open_streams()) : 0;
    return 0;
  };
  EXPECT_EQ(m.run(kProgram, {}).status, 0);
  EXPECT_EQ(g_value, 1);
  // The program never closes its stream, so the end of the run must have done it.
  EXPECT_EQ(drive.open_streams(), 0u);
  m.run(kProgram, {});
  EXPECT_EQ(g_loads, loads + 2);
}

TEST(Run, RuntimeCallsOutsideARunAreAFaultOfTheCaller) {
  EXPECT_THROW(dos::puts("x"), std::logic_error);
}

TEST(Interrupts, RegistersComeBackAsTheServiceLeftThem) {
  Machine m;
  UseMachine use(m);
  // From AX 0x0102 the handler makes BX 0x0103, which the caller sees both as the whole word and
  // as its halves 0x01 and 0x03. The carry flag comes back in cflag, and int86x returns AX.
  m.set_vector(0x60, [](CpuRegs& r) {
    r.bx = static_cast<std::uint16_t>(r.ax + 1);
    r.es = 0x1234;
    r.carry = true;
  });
  dos::REGS r{};
  dos::SREGS s{};
  r.x.ax = 0x0102;
  EXPECT_EQ(dos::int86x(0x60, &r, &r, &s), 0x0102);
  EXPECT_EQ(r.x.bx, 0x0103);
  EXPECT_EQ(r.h.bh, 0x01);
  EXPECT_EQ(r.h.bl, 0x03);
  EXPECT_EQ(r.x.cflag, 1);
  EXPECT_EQ(s.es, 0x1234);

  dos::REGS q{};
  q.x.ax = 0x4242;
  q.x.dx = 7;
  EXPECT_EQ(dos::int86(0x61, &q, &q), 0x4242) << "an unserved vector returns at once";
  EXPECT_EQ(q.x.dx, 7);
}

TEST(Interrupts, AHandlerInFrontOfAVectorSeesEachCallAndTheServiceBehindStillAnswers) {
  Machine m;
  const InterruptRecorder log(m);
  CpuRegs r;
  r.ax = 0x0F00;
  m.interrupt(0x10, r);
  EXPECT_EQ(r.ax, 0x5003) << "the video BIOS: 80 columns, mode 3";
  r.ax = 0;
  m.interrupt(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF) << "the mouse driver is installed";
  // The log holds AX as it was on entry, 0x0F00, and not the answer 0x5003 that the service left
  // there.
  EXPECT_EQ(log.calls(), (std::vector<InterruptCall>{{0x10, 0x0F00}, {0x33, 0}}));

  // What set_vector hands back can be put back.
  Machine::InterruptHandler recorder = m.set_vector(0x33, nullptr);
  ASSERT_TRUE(recorder);
  r.ax = 0;
  m.interrupt(0x33, r);
  EXPECT_EQ(r.ax, 0) << "an empty vector returns at once";
  EXPECT_EQ(log.calls().size(), 2u);
  m.set_vector(0x33, std::move(recorder));
  m.interrupt(0x33, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  // Three and not four: the call made while the vector was empty never reached the recorder.
  EXPECT_EQ(log.calls().size(), 3u);
}

class KeysThenNothing : public FrontEnd {
 public:
  Pump pump(Machine& machine, Wait why, bool idle) override {
    EXPECT_TRUE(idle) << "a key wait may always block";
    ++pumps;
    if (why != Wait::key || keys.empty()) return Pump::no_more_input;
    machine.keyboard().press(keys.front());
    keys.erase(keys.begin());
    return Pump::go_on;
  }
  std::vector<std::uint16_t> keys;
  int pumps = 0;
};

TEST(Keyboard, GetchWaitsForTheFrontEndAndReturnsAtOnceWhenNoKeyWillCome) {
  Machine m;
  UseMachine use(m);
  KeysThenNothing input;
  // The high byte is the scan code, the low byte the character. A key with character 0 takes two
  // calls, first 0 and then the scan code 0x48, and the second call needs no new key.
  input.keys = {0x1E61, 0x4800};  // 'a', then cursor up: no character
  m.attach(&input);
  EXPECT_EQ(dos::getch(), 'a');
  EXPECT_EQ(dos::getch(), 0);
  EXPECT_EQ(dos::getch(), 0x48);
  // With no key left to come, getch returns a carriage return instead of waiting for ever; without
  // a front end it does the same.
  EXPECT_EQ(dos::getch(), '\r');
  m.attach(nullptr);
  EXPECT_EQ(dos::getch(), '\r');
}

TEST(Runtime, FarMemoryAndStreamsMeetInMachineMemory) {
  Machine m;
  UseMachine use(m);
  // More than 64 KiB, so the block is larger than one segment.
  const dos::FarPtr block = dos::farmalloc(70000);
  ASSERT_FALSE(block.is_null());
  dos::memset(block, 0x5A, 3);
  EXPECT_EQ(static_cast<std::uint8_t>(block[2]), 0x5A);
  block[3] = 0x11;
  EXPECT_EQ(m.memory().read(block.linear() + 3), 0x11);
  EXPECT_TRUE(dos::malloc(0).is_null());
  dos::farfree(block);
  EXPECT_EQ(m.heap().blocks_in_use(), 0u);

  dos::FILE* f = dos::fopen(zeros_file().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const dos::FarPtr buffer = dos::malloc(16);
  // The filling tells bytes that were read from those left alone: eight zeros arrive, and byte 8
  // must still be 0xEE.
  dos::memset(buffer, 0xEE, 16);
  EXPECT_EQ(dos::fread(buffer, 1, 8, f), 8u);
  EXPECT_EQ(static_cast<std::uint8_t>(buffer[7]), 0);
  EXPECT_EQ(static_cast<std::uint8_t>(buffer[8]), 0xEE);
  EXPECT_EQ(dos::fclose(f), 0);
}

}  // namespace
}  // namespace pc
