// Runs that end from outside the program: a front end that switches the machine off, a
// break, input that runs out. And the idle flag by which a front end may block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// A host directory of the test's own, emptied on creation in case one of that name is left over,
// and deleted with its contents at the end of the scope. It cannot be copied, since the first copy
// to go would delete the directory under the other.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("glyphcut-stop-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] std::string file(const char* name) const { return (path_ / name).string(); }
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(path_)) out.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted before a test compares
    // them.
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

// The program of a test, and the front end's answers, one per pump.
std::function<int()> g_program;
// Program takes plain functions, which cannot capture, so the entry goes through g_program, whose
// lambda can refer to a test's locals. It must be set before the run starts.
const Program kTestProgram{[] {}, [](int, char**) { return g_program(); }};

// Counts each pump and then passes it on to the test's own function. It also notes each mode it is
// told about, so a test can see which mode changes reached the front end.
class Answers : public FrontEnd {
 public:
  explicit Answers(std::function<Pump(Machine&, Wait, bool)> answer) : answer_(std::move(answer)) {}
  Pump pump(Machine& machine, Wait why, bool idle) override {
    ++pumps;
    return answer_(machine, why, idle);
  }
  void before_mode_set(Machine&, std::uint8_t mode) override { modes.push_back(mode); }
  int pumps = 0;
  std::vector<std::uint8_t> modes;

 private:
  std::function<Pump(Machine&, Wait, bool)> answer_;
};

// Asks for position and buttons. In these tests the answer matters less than the call itself,
// which gives the front end a turn and lets the machine end the run.
std::uint16_t poll_mouse() {
  dos::REGS r{};
  r.x.ax = 3;
  dos::int86(0x33, &r, &r);
  return r.x.bx;
}

// The process's open file descriptors: a stream the run left open would hold one.
std::size_t open_descriptors() {
  const fs::path fds = "/proc/self/fd";
  // The iterator holds a descriptor of its own while it counts, so the number is only good for
  // comparison with another call.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(fds), {}));
}

void write_file(const std::string& path, const char* text) {
  dos::FILE* f = dos::fopen(path.c_str(), "wb");
  // A failed assertion returns from this helper only; the program that called it goes on.
  ASSERT_NE(f, nullptr);
  dos::fwrite(text, 1, std::strlen(text), f);
  dos::fclose(f);
}

TEST(Stop, SwitchingOffEndsTheRunInTextModeWithoutTheFilesItLeftUnfinished) {
  Folder folder;
  Machine m;
  const std::size_t descriptors = open_descriptors();
  // The first pump, reached through poll_mouse, switches the machine off, and the run must end
  // inside that call.
  Answers off([](Machine&, Wait, bool) { return Pump::switched_off; });
  m.attach(&off);
  g_program = [&] {
    // Sets up three stages of a save: DONE is written, closed and renamed, HALF is closed but
    // still has its first name, and OPEN is not even closed. Only the renamed file counts as
    // finished.
    write_file(folder.file("DONE.TMP"), "whole");
    dos::rename(folder.file("DONE.TMP").c_str(), folder.file("DONE.ICN").c_str());
    write_file(folder.file("HALF.TMP"), "half");
    dos::FILE* open = dos::fopen(folder.file("OPEN.TMP").c_str(), "wbx");
    EXPECT_NE(open, nullptr);
    m.video_bios().set_mode(0x10);
    poll_mouse();
    ADD_FAILURE() << "the run goes on after the machine was switched off";
    return 0;
  };
  const RunResult result = m.run(kTestProgram, {});
  EXPECT_EQ(result.ending, Ending::switched_off);
  EXPECT_EQ(m.video_bios().mode(), 0x03);
  EXPECT_EQ(off.modes, std::vector<std::uint8_t>{0x10})
      << "the front end is not asked to show the screen of a run that was cut short";
  EXPECT_EQ(open_descriptors(), descriptors) << "the open stream is closed";
  EXPECT_EQ(folder.names(), std::vector<std::string>{"DONE.ICN"}) << "finished files stay";
}

TEST(Stop, ABreakEndsTheRunBeforeItsNextFileChangeOrWait) {
  struct Case {
    const char* what;
    // Kept apart from the act because creating a file is itself something a break stops: the
    // rename case needs its source file in place first.
    std::function<void(const Folder&)> before;  // runs before the break
    std::function<void(const Folder&)> act;
  };
  const auto nothing = [](const Folder&) {};
  const Case cases[] = {
      {"create", nothing, [](const Folder& f) { dos::fopen(f.file("NEW.ICN").c_str(), "wb"); }},
      {"rename", [](const Folder& f) { write_file(f.file("A.TMP"), "x"); },
       [](const Folder& f) { dos::rename(f.file("A.TMP").c_str(), f.file("A.ICN").c_str()); }},
      {"key wait", nothing, [](const Folder&) { dos::getch(); }},
      {"mouse poll", nothing, [](const Folder&) { poll_mouse(); }},
  };
  for (const Case& c : cases) {
    Folder folder;
    Machine m;
    // Always supplies a key, so if the machine did pump after the break, the key wait would be
    // satisfied and the run would go on to the failure below.
    Answers keys([](Machine& machine, Wait, bool) {
      machine.keyboard().press('k');
      return Pump::go_on;
    });
    m.attach(&keys);
    bool reading_allowed = false;
    // Made with the host's own calls before the run, so it is not among the files the run created
    // and must still be there at the end.
    std::fclose(std::fopen(folder.file("IN.PCX").c_str(), "wb"));  // something to read
    g_program = [&] {
      c.before(folder);
      // Only records the request. Opening a file for reading still works after it; the run ends at
      // the next step that would change a file or wait for input.
      m.request_break();
      reading_allowed = dos::fopen(folder.file("IN.PCX").c_str(), "rb") != nullptr;
      c.act(folder);
      ADD_FAILURE() << c.what << ": the run goes on after a break";
      return 0;
    };
    EXPECT_EQ(m.run(kTestProgram, {}).ending, Ending::interrupted) << c.what;
    EXPECT_TRUE(reading_allowed);
    EXPECT_EQ(keys.pumps, 0) << c.what << ": no input is taken after a break";
    EXPECT_EQ(folder.names(), std::vector<std::string>{"IN.PCX"})
        << c.what << ": the unfinished file is gone";
  }
}

TEST(Stop, AProgramThatPollsOnAfterTheLastInputIsStopped) {
  Machine m;
  // With no more input a key wait can be answered at once, but a loop that polls the mouse would
  // never end by itself. The machine must stop it, neither before 16 polls nor as late as 100000.
  Answers none([](Machine&, Wait, bool) { return Pump::no_more_input; });
  m.attach(&none);
  int polls = 0;
  int keys = 0;
  g_program = [&] {
    keys = dos::getch() == '\r' ? 1 : 0;  // a key wait returns at once
    for (;;) {
      poll_mouse();
      ++polls;
    }
    // Never reached, but it makes the lambda return int, as g_program requires.
    return 0;
  };
  EXPECT_EQ(m.run(kTestProgram, {}).ending, Ending::input_ended);
  EXPECT_EQ(keys, 1);
  EXPECT_GE(polls, 16) << "a selection still finishes after the last release";
  EXPECT_LT(polls, 100000);
}

TEST(Idle, AFrontEndMayBlockOnceThePollsFindNothingChanged) {
  Machine m;
  std::vector<bool> idle;
  int feed_at = 6;
  Answers record([&](Machine& machine, Wait, bool is_idle) {
    idle.push_back(is_idle);
    // The move arrives during the sixth pump, whose flag was settled before the call, so that one
    // is still idle and the seventh is the first that is not.
    if (static_cast<int>(idle.size()) == feed_at) machine.mouse().move_to(5, 5);
    return Pump::go_on;
  });
  m.attach(&record);
  g_program = [&] {
    for (int i = 0; i < 5; ++i) poll_mouse();  // quiet: the third and later may block
    poll_mouse();                              // the front end feeds a move here
    poll_mouse();                              // the program has not reacted yet
    m.ega()->write(0, 0xFF);                   // it draws
    poll_mouse();
    return 0;
  };
  m.video_bios().set_mode(0x10);
  ASSERT_EQ(m.run(kTestProgram, {}).ending, Ending::program);
  // One value for each of the eight polls: two until quiet is established, four idle ones, the
  // last of which brings the move, and then two that are not idle, one after the move and one
  // after the drawing.
  EXPECT_EQ(idle, (std::vector<bool>{false, false, true, true, true, true, false, false}));
}

}  // namespace
}  // namespace pc
