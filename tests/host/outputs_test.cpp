// Every file that glyphcut writes, tried as a careful user and as an attacker would, on the real
// program: what it refuses before anything runs, what it mends, and that a signal at any moment
// leaves every old icon or every new one, and nothing else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::TempDir;
using testing::run_glyphcut;

// Every entry of a folder with what it is: a link's target, a file's bytes, or a folder.
std::map<std::string, std::string> contents(const fs::path& dir) {
  // Names are stored relative to the folder, so the maps of two different temporary folders can be
  // compared directly, as the signal test does.
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().lexically_relative(dir).string();
    // symlink_status looks at the link itself. Had the link been followed, an icon link replaced
    // by a plain file with the same bytes would go unnoticed.
    if (fs::is_symlink(e.symlink_status())) {
      all[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (fs::is_regular_file(e.symlink_status())) {
      all[name] = testing::slurp(e.path());
    } else {
      all[name] = "(folder)";
    }
  }
  return all;
}

// The text is copied by its length, so a NUL byte inside it reaches the file.
void put(const TempDir& dir, const std::string& name, const std::string& text) {
  dir.write(name, Bytes(text.begin(), text.end()));
}

// The icon of an 8 x 1 box of one colour.
std::string icon_8x1(int colour) {
  // The block is a header of two little-endian words, width less one and height less one, then one
  // byte per plane from bit 3 down to bit 0, then two zero bytes. Colour 12 is 1100 in binary, so
  // its planes are FF FF 00 00, and the whole icon is 10 bytes.
  std::string block = {7, 0, 0, 0};
  for (int p = 3; p >= 0; --p) block += static_cast<char>((colour >> p) & 1 ? 0xFF : 0x00);
  return block + std::string(2, '\0');
}

// One row of the table below. An empty arrange leaves just the standard picture in the folder, and
// an empty check demands that the folder did not change at all.
struct Fault {
  const char* what;
  std::function<void(const TempDir&)> arrange;
  std::vector<std::string> args;
  int status;
  const char* says;  // on stderr
  // The folder afterwards: nothing means as it was before the run.
  std::function<void(const TempDir&)> check;
};

TEST(Outputs, EachFaultIsRefusedBeforeAnythingRunsOrMended) {
  const std::vector<std::string> sheet = {"--sheet", "boxes.txt", "ROSE"};
  // The box too large for a block follows the layout of icon_8x1: 4 bytes of header, 80 bytes x 4
  // planes x 350 rows, and 2 at the end make 112006. The sheet line with a NUL byte is built with
  // its length, 17, because a plain literal would end at the NUL.
  const Fault faults[] = {
      {"a sheet line whose icon is a link to the picture",
       [](const TempDir& d) {
         put(d, "boxes.txt", "STAR 0,0,7,0\nROSE 0,0,7,0\n");
         fs::create_symlink("ROSE.PCX", d.path() / "ROSE.ICN");
       },
       sheet, 2, "boxes.txt, line 2 would replace the picture 'ROSE.PCX'", nullptr},
      {"two sheet lines that lead to one file, and a third that names it",
       [](const TempDir& d) {
         put(d, "REAL.ICN", "real");
         fs::create_symlink("REAL.ICN", d.path() / "A.ICN");
         fs::create_symlink("REAL.ICN", d.path() / "B.ICN");
         put(d, "boxes.txt", "A 0,0,7,0\nB 0,0,7,0\nREAL 0,0,7,0\n");
       },
       sheet, 2, "boxes.txt, line 2 names the same file as line 1", nullptr},
      {"a sheet whose line names the sheet itself",
       [](const TempDir& d) { put(d, "A.ICN", "A 0,0,7,0\n"); },
       {"--sheet", "A.ICN", "ROSE"},
       2,
       "line 1 would replace the sheet 'A.ICN'",
       nullptr},
      {"a sheet name that is a DOS device",
       [](const TempDir& d) { put(d, "boxes.txt", "STAR 0,0,7,0\nnul 0,0,7,0\n"); }, sheet, 2,
       "line 2: 'nul.ICN' is the name of a device on DOS", nullptr},
      {"a sheet name that is a DOS port",
       [](const TempDir& d) { put(d, "boxes.txt", "LPT1 0,0,7,0\n"); }, sheet, 2,
       "line 1: 'LPT1.ICN' is the name of a device on DOS", nullptr},
      {"a NUL byte in a sheet line",
       [](const TempDir& d) { put(d, "boxes.txt", std::string("STAR 0,0,7,0 x\0y\n", 17)); }, sheet,
       2, "not 'STAR 0,0,7,0 x\\x00y'", nullptr},
      {"an escape sequence in a sheet name",
       [](const TempDir& d) { put(d, "boxes.txt", "\x1b[2JRED 0,0,7,0\n"); }, sheet, 2,
       "'\\x1B[2JRED' is not an icon name", nullptr},
      {"a look at a picture whose icon may not be replaced: it cuts nothing",
       [](const TempDir& d) { fs::create_directory(d.path() / "ROSE.ICN"); },
       {"--headless", "--screenshot", "look.png", "ROSE"},
       0,
       "nothing was cut",
       [](const TempDir& d) {
         EXPECT_TRUE(fs::is_regular_file(d.file("look.png")));
         // Without --select there is no icon to write, so a folder standing where ROSE.ICN would
         // go does not stop the run and is left alone.
         EXPECT_TRUE(fs::is_directory(d.file("ROSE.ICN")));
       }},
      {"a screenshot asked of a sheet",
       [](const TempDir& d) { put(d, "boxes.txt", "A 0,0,7,0\n"); },
       {"--sheet", "boxes.txt", "--screenshot", "shot.png", "ROSE"},
       2,
       "--screenshot does not go with --sheet",
       nullptr},
      {"a box too large for one block",
       nullptr,
       {"--headless", "--select", "0,0,639,349", "ROSE"},
       2,
       "the box 0,0 to 639,349 needs 112006 bytes, more than one image block holds (65535)",
       nullptr},
      {"a name too long for the system",
       nullptr,
       {"--headless", "--select", "0,0,7,0", std::string(5000, 'a')},
       2,
       "is too long for the system",
       nullptr},
      {"the colours of a picture that the program refuses",
       [](const TempDir& d) {
         // The icon itself is valid, which leaves the palette picture as the only reason to
         // refuse.
         put(d, "ROSE.ICN", icon_8x1(3));
         d.write("DEEP.PCX", fixture::Header{.bits_per_pixel = 8, .planes = 1}.bytes());
       },
       {"--to-png", "ROSE.ICN", "out.png", "--palette", "DEEP"},
       2,
       "the program refused it: [ 256 COLOR IMAGES NOT SUPPORTED AT THIS TIME ]-[ EXITING ]",
       nullptr},
      {"a sheet from a picture that is not drawn",
       [](const TempDir& d) {
         // This replaces the standard ROSE.PCX with one of two planes. Nothing of it is drawn, so
         // the cut succeeds with a warning and the icon holds colour 0.
         fixture::Header two;
         two.planes = 2;
         d.write("ROSE.PCX", fixture::concat(two.bytes(), Bytes(64, 0)));
         put(d, "boxes.txt", "STAR 0,0,7,0\n");
       },
       sheet, 0, "warning: nothing of 'ROSE.PCX' was drawn",
       [](const TempDir& d) { EXPECT_EQ(testing::slurp(d.file("STAR.ICN")), icon_8x1(0)); }},
      {"a sheet with a byte-order mark, naming an icon in another case",
       [](const TempDir& d) {
         put(d, "STAR.ICN", "old");
         // The byte-order mark and the carriage return must both be dropped, or the first would
         // become part of the name and the second part of the box. The lower-case name must then
         // find the existing STAR.ICN.
         put(d, "boxes.txt", "\xEF\xBB\xBFstar 0,0,7,0\r\n");
       },
       sheet, 0, "cut 1 icons from 'ROSE.PCX', each verified: star.ICN",
       [](const TempDir& d) {
         EXPECT_EQ(testing::slurp(d.file("STAR.ICN")), icon_8x1(12)) << "the icon of that name";
         EXPECT_FALSE(fs::exists(d.file("star.ICN"))) << "no second icon in another case";
       }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    TempDir dir;
    // The picture is written before arrange runs, so a fault can overwrite it. The snapshot comes
    // after arrange, so it includes what the fault laid out.
    dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 12));
    if (f.arrange) f.arrange(dir);
    const auto before = contents(dir.path());
    const auto r = run_glyphcut(f.args, dir.path());
    EXPECT_EQ(r.status, f.status) << r.err;
    EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    // Names from a sheet are echoed in messages, so control bytes must appear there spelled out,
    // as \x1B.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "no raw escape reaches the terminal";
    if (f.status == 2) {
      EXPECT_EQ(r.out.find("has been saved"), std::string::npos) << r.out;
    }
    if (f.check) {
      f.check(dir);
    } else {
      EXPECT_EQ(contents(dir.path()), before) << "the folder is as it was";
    }
  }
}

// glyphcut ... | true: the reader is gone before the program writes a word.
TEST(Outputs, AClosedStandardOutputEndsNothingHalfWay) {
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. The run
  // must still finish its cut, verify the icon and exit with 0.
  TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 12));
  put(dir, "ROSE.ICN", "old");
  int pipe_ends[2];
  // The read end is closed before the fork, so neither process holds one and the first write
  // already finds no reader.
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  // The error file lies beside the temporary folder, not in it, and carries the process id so that
  // parallel runs do not share it.
  const std::string err_path = dir.file("../glyphcut-closed-" + std::to_string(::getpid()));
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(pipe_ends[1], 1);
    ::dup2(err, 2);
    // Statuses 126 and 127 mark a failed change of folder and a failed start, which a status of
    // glyphcut's own would not explain. _exit leaves the test process's buffers and exit handlers
    // alone in the child.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execl(GLYPHCUT_BINARY, GLYPHCUT_BINARY, "--headless", "--select", "0,0,7,0", "ROSE", nullptr);
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  const std::string err = testing::slurp(err_path);
  fs::remove(err_path);
  // Death by SIGPIPE would show here, and WEXITSTATUS has a meaning only after a normal exit.
  ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << err;
  EXPECT_TRUE(testing::only_verified(err)) << err;
  EXPECT_EQ(testing::slurp(dir.file("ROSE.ICN")), icon_8x1(12));
}

// Folding both endings into one number lets the tests compare a single value: SIGTERM, which is
// 15, gives 143.
struct Ended {
  int status;  // the exit status, or 128 + the signal that ended it
  long peak_kib;
};

// Runs glyphcut in `dir` with standard input closed and output thrown away; `meanwhile` gets
// its process id while it runs.
Ended run_quietly(const std::vector<std::string>& args, const fs::path& dir,
                  const std::function<void(pid_t)>& meanwhile = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<std::string> command{GLYPHCUT_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    testing::exec_in_child(command, dir, "/dev/null", "/dev/null");
    ::_exit(127);
  }
  // The callback runs before the child is reaped. Even if glyphcut has already ended, its process
  // id cannot yet be reused, so a late signal reaches no other process.
  if (meanwhile) meanwhile(pid);
  int wstatus = 0;
  // wait4 reports the usage of this one child, where a total over all children would carry the
  // peak of earlier runs along.
  rusage usage{};
  ::wait4(pid, &wstatus, 0, &usage);
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus), usage.ru_maxrss};
}

// Sheets of 200 icons and single cuts, each sent SIGINT, SIGTERM or SIGHUP at a random moment
// of its run, now and then a second one right after: every old icon stays or every new one is
// in place, and nothing else is left in the folder.
TEST(Outputs, ASignalAtAnyMomentLeavesAllOldIconsOrAllNewOnesAndNothingElse) {
  constexpr int kIcons = 200;
  std::string boxes;
  for (int i = 0; i < kIcons; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "S%03d %d,%d,%d,%d\n", i, i % 79 * 8, i % 43 * 8,
                  i % 79 * 8 + 7, i % 43 * 8 + 7);
    boxes += line;
  }
  std::vector<std::vector<int>> pixels(350, std::vector<int>(640));
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The colour changes every three columns and on every row, so an icon cut from the wrong
      // place is likely to differ.
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = (x / 3 + y) % 16;
    }
  }
  const Bytes picture = fixture::planar_picture(pixels);
  const auto lay_out = [&](const TempDir& d) {
    d.write("ROSE.PCX", picture);
    put(d, "boxes.txt", boxes);
    for (int i = 0; i < kIcons; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "S%03d.ICN", i);
      put(d, name, "old");
    }
    // ROSE.ICN is the icon of the single cut; the sheet does not name it, so it must survive a
    // sheet run untouched.
    put(d, "ROSE.ICN", "old");
  };

  // What an uninterrupted run leaves, and how long it takes.
  TempDir reference;
  lay_out(reference);
  const auto old_files = contents(reference.path());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(run_quietly({"--sheet", "boxes.txt", "ROSE"}, reference.path()).status, 0);
  const auto sheet_time = std::chrono::steady_clock::now() - started;
  // Both kinds of run share the reference folder, so new_files holds the finished icons of each.
  // The trials pick out only those their own run would replace.
  ASSERT_EQ(run_quietly({"--headless", "--select", "10,10,50,50", "ROSE"}, reference.path()).status,
            0);
  const auto new_files = contents(reference.path());

  // The fixed seed repeats the same delays and signals from run to run, though where each signal
  // lands still depends on the machine's speed.
  std::mt19937 random(20261217);
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  // The extra 500 microseconds let some signals arrive after the work is done and keep the divisor
  // above zero.
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(sheet_time).count() + 500;
  int stopped = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const bool is_sheet = trial % 2 == 0;
    TempDir dir;
    lay_out(dir);
    const auto delay = std::chrono::microseconds(random() % static_cast<unsigned>(span));
    const int first = kSignals[random() % 3];
    const bool twice = random() % 4 == 0;
    const Ended ended = run_quietly(
        is_sheet ? std::vector<std::string>{"--sheet", "boxes.txt", "ROSE"}
                 : std::vector<std::string>{"--headless", "--select", "10,10,50,50", "ROSE"},
        dir.path(), [&](pid_t pid) {
          std::this_thread::sleep_for(delay);  // the moment is the point of the test
          ::kill(pid, first);
          if (twice) ::kill(pid, first);
        });
    const auto after = contents(dir.path());
    // The expected end state starts from the old files and swaps in new bytes only for what this
    // run writes: the S icons for a sheet, ROSE.ICN for a cut.
    std::map<std::string, std::string> replaced = old_files;
    for (auto& [name, bytes] : replaced) {
      if (is_sheet ? name.starts_with("S") : name == "ROSE.ICN") bytes = new_files.at(name);
    }
    // The whole folder is compared, so a leftover temporary file or a mix of old and new icons
    // matches neither state.
    const bool all_old = after == old_files;
    ASSERT_TRUE(all_old || after == replaced)
        << (is_sheet ? "sheet" : "cut") << " trial " << trial << ", status " << ended.status
        << ": every old icon or every new one, and no other file";
    if (all_old) {
      ++stopped;
      EXPECT_NE(ended.status, 0) << "a run that replaced nothing does not claim success";
    } else {
      // A signal may still end the run after the last icon is in place, so a status above 128 is
      // accepted next to 0, but an ordinary error status is not.
      EXPECT_TRUE(ended.status == 0 || ended.status > 128) << ended.status;
    }
  }
  // The count is printed and not checked, because it varies with timing.
  std::printf("signals: %d of 600 runs stopped before their icons were in place\n", stopped);
}

// A sheet of many large boxes and one of very many small ones: each icon goes to its file as
// it is made, so memory does not grow with the icons' bytes.
TEST(Outputs, LongSheetsRunInBoundedMemory) {
  struct Sheet {
    int lines;
    const char* box;
  };
  // The large box is nearly the tallest that fits a block at full width: 204 rows need 65286
  // bytes, 205 would need 65606. Two thousand of them come to about 124 MiB, well over the limit
  // below. The small icons are only 38 bytes each, so they test what is kept per line instead.
  for (const Sheet& s : {Sheet{2000, "0,0,639,203"}, Sheet{10000, "0,0,7,7"}}) {
    TempDir dir;
    dir.write("ROSE.PCX", fixture::solid_picture(640, 350, 5));
    std::string boxes;
    for (int i = 0; i < s.lines; ++i) boxes += "I" + std::to_string(i) + " " + s.box + "\n";
    put(dir, "boxes.txt", boxes);
    const Ended ended = run_quietly({"--sheet", "boxes.txt", "ROSE"}, dir.path());
    EXPECT_EQ(ended.status, 0);
    // The two extra entries are ROSE.PCX and boxes.txt; a temporary file left behind would raise
    // the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), s.lines + 2);
    std::printf("a sheet of %d boxes %s: peak %ld KiB\n", s.lines, s.box, ended.peak_kib);
    // AddressSanitizer adds memory of its own, so the limit of 64 MiB is checked only without it.
    if (!testing::kUnderAsan) {
      EXPECT_LT(ended.peak_kib, 64 * 1024) << "KiB at the peak";
    }
  }
}

}  // namespace
}  // namespace host
