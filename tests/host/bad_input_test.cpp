// The bad inputs that a user may meet, one row of the README's "Bad input" table each: the
// real program runs on them, and each row checks what the user sees, the exit status and that
// nothing was lost. Whatever a picture's header claims, a run ends and stays under 16 MiB; how
// long the slowest took is printed, as a figure, not checked.
//
// Permission bits mean nothing to root, so when the tests run as root the rows about them run
// the program as nobody (with setpriv). A full disk is a small tmpfs, mounted in a mount
// namespace of the test's own.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Header;
using fixture::TempDir;
using testing::kLoading;
using testing::slurp;

constexpr char kNotLoaded[] = "[ FAILED TO LOAD PCX IMAGE ]\n";
constexpr char kDeep[] = "[ 256 COLOR IMAGES NOT SUPPORTED AT THIS TIME ]-[ EXITING ]\n";
constexpr char kCaptured[] = "AREA CAPTURED: TCOL:[000] TROW:[000] BCOL:[007] BROW:[000]\n";
constexpr char kNothingDrawn[] = "warning: nothing of 'ROSE.PCX' was drawn";

// A run that has not ended by then never will: it is killed, and its row fails. Runs are
// meant to end within a second; ten times that catches a hang, not a busy machine.
constexpr unsigned kGiveUpSeconds = 10;

enum class As { invoker, nobody };

struct Timed {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;
  long peak_kib = 0;  // ru_maxrss
  bool killed = false;
};

// Runs glyphcut in `cwd` with standard input closed, as nobody when asked and running as root.
Timed run_timed(std::vector<std::string> args, const fs::path& cwd, As as = As::invoker) {
  static int runs = 0;
  const std::string stem =
      (fs::temp_directory_path() /
       ("glyphcut-bad-" + std::to_string(::getpid()) + "-" + std::to_string(++runs)))
          .string();
  const std::string out_path = stem + ".out", err_path = stem + ".err";
  args.insert(args.begin(), GLYPHCUT_BINARY);
  if (as == As::nobody && ::geteuid() == 0) {
    args.insert(args.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The alarm outlives exec and kills a hung run by itself, so the test simply waits.
    ::signal(SIGALRM, SIG_DFL);
    sigset_t alarm_only;
    ::sigemptyset(&alarm_only);
    ::sigaddset(&alarm_only, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
    ::alarm(kGiveUpSeconds);
    testing::exec_in_child(args, cwd, out_path, err_path);
    std::fprintf(stderr, "cannot run %s: %s%s\n", args[0].c_str(), std::strerror(errno),
                 args[0] == "setpriv"
                     ? " (setpriv, from util-linux, runs the program as nobody so that "
                       "permission bits count when the tests run as root)"
                     : "");
    ::_exit(127);
  }
  Timed r;
  int wstatus = 0;
  rusage usage{};
  while (::wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
  }
  r.killed = WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGALRM;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_kib = usage.ru_maxrss;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return r;
}

// g++ says that AddressSanitizer is on with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
constexpr bool kUnderAsan = __has_feature(address_sanitizer);
#else
constexpr bool kUnderAsan = false;
#endif

// ru_maxrss also counts the forked test process before it became the program, which is far
// below the bound, so the check is never looser than the program's own peak. Under ASan the
// shadow memory and the larger test process are not the program's: only the ending is checked.
void expect_bounded(const Timed& r) {
  EXPECT_FALSE(r.killed) << "still running after " << kGiveUpSeconds << " s: killed";
  if (!kUnderAsan) {
    EXPECT_LT(r.peak_kib, 16 * 1024) << "KiB at the peak";
  }
}

// Every entry under a folder with its type, bits, owner, inode, and its link target or
// contents: two equal snapshots mean nothing was replaced, changed, lost or left behind. Only
// regular files are read, so a FIFO or a device is never opened.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " uid " + std::to_string(st.st_uid) +
                       " inode " + std::to_string(st.st_ino) + " dev " + std::to_string(st.st_rdev);
    if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(entry.path()).string();
    if (S_ISREG(st.st_mode)) what += " [" + slurp(entry.path()) + "]";
    entries[entry.path().lexically_relative(dir).string()] = what;
  }
  return entries;
}

Bytes old_icon() { return {'o', 'l', 'd'}; }

// The block of a box 8 pixels wide with one colour a row, top row first.
Bytes icon_of(const std::vector<int>& rows) {
  const auto last = static_cast<std::uint16_t>(rows.size() - 1);
  Bytes block = {7, 0, static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(last >> 8)};
  for (const int colour : rows) {
    for (int p = 3; p >= 0; --p) block.push_back((colour >> p) & 1 ? 0xFF : 0x00);
  }
  block.push_back(0);
  block.push_back(0);
  return block;
}

Bytes picture(const Header& header, const Bytes& data = {}) {
  return fixture::concat(header.bytes(), data);
}

void put(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void put(const fs::path& dir, const std::string& name, const std::string& text) {
  put(dir, name, Bytes(text.begin(), text.end()));
}

// Makes a file nobody's, so that only its permission bits stand in the way.
void give_to_nobody(const fs::path& path) {
  if (::geteuid() != 0) return;  // already an ordinary user
  const passwd* user = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(user != nullptr && nogroup != nullptr) << "no user nobody or group nogroup";
  ASSERT_EQ(::chown(path.c_str(), user->pw_uid, nogroup->gr_gid), 0) << std::strerror(errno);
}

std::vector<std::string> cut(const std::string& name = "ROSE") {
  return {"--headless", "--select", "0,0,7,0", name};
}

std::vector<std::string> events(const std::string& file) {
  return {"--headless", "--events", file, "ROSE"};
}

// A run that must end with status 2 and leave the folder as it found it: a good ROSE.PCX
// and an old ROSE.ICN are there before `arrange` changes what the row is about.
struct Refusal {
  const char* what;
  void (*arrange)(const fs::path& dir);
  std::vector<std::string> args;
  As as;
  std::optional<std::string> out;  // all that the program prints; nothing: not checked
  std::optional<std::string> err;  // a part of the host's reason, "" for none; nothing: any
};

void expect_refused(const Refusal& c, const fs::path& dir) {
  const auto before = snapshot(dir);
  const Timed r = run_timed(c.args, dir, c.as);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);  // so it can be removed
  EXPECT_EQ(r.status, 2) << r.err;
  if (c.out) {
    EXPECT_EQ(r.out, *c.out);
  } else {
    EXPECT_EQ(r.out.find("has been saved"), std::string::npos) << r.out;
  }
  if (!c.err) {
    EXPECT_NE(r.err, "") << "the user is told why";
  } else if (c.err->empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(*c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(snapshot(dir), before) << "the folder is as it was";
  expect_bounded(r);
}

void expect_refused(const Refusal& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 12));
  dir.write("ROSE.ICN", old_icon());
  if (c.arrange != nullptr) c.arrange(dir.path());
  expect_refused(c, dir.path());
}

std::string loading_failed(const std::string& says) { return kLoading + says + kNotLoaded; }

std::string not_saved(const std::string& says) {
  return std::string(kLoading) + kCaptured + says + " - [ NOTHING SAVED ]\n";
}

std::vector<std::string> sheet() { return {"--sheet", "boxes.txt", "ROSE"}; }

// The icon drawn over the picture ROSE, as a PNG.
std::vector<std::string> over(const std::string& icon, const std::string& at,
                              std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--to-png", icon, "out.png", "--over", "ROSE", "--at", at};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> with_mask(std::vector<std::string> args, const std::string& k) {
  args.insert(args.begin(), {"--mask", k});
  return args;
}

TEST(BadInput, RunsThatFailTellWhyAndLeaveTheFolderAsItWas) {
  const Refusal cases[] = {
      // A sheet of boxes is cut all or nothing: a line that cannot be cut is named, and no
      // icon is written or replaced, the good lines' included.
      {"a sheet line that is not a box",
       [](const fs::path& d) { put(d, "boxes.txt", "NEW 0,0,7,0\nTWO 1,2,3\n"); }, sheet(),
       As::invoker, "", "boxes.txt, line 2: '1,2,3' is not a box"},
      {"a sheet line with more than a name and a box",
       [](const fs::path& d) { put(d, "boxes.txt", "NEW 0,0,7,0 big\n"); }, sheet(), As::invoker,
       "", "boxes.txt, line 1: each line is 'ICON X1,Y1,X2,Y2'"},
      {"a sheet box too large for one image block",
       [](const fs::path& d) { put(d, "boxes.txt", "# all\nNEW 0,0,7,0\nALL 0,0,639,349\n"); },
       sheet(), As::invoker, "", "line 3: the box 0,0,639,349 (640 x 350) needs 112006 bytes"},
      {"a sheet that names an icon twice",
       [](const fs::path& d) { put(d, "boxes.txt", "NEW 0,0,7,0\nnew 1,1,2,2\n"); }, sheet(),
       As::invoker, "", "line 2: 'new' is named twice"},
      {"a sheet icon with a path",
       [](const fs::path& d) { put(d, "boxes.txt", "../NEW 0,0,7,0\n"); }, sheet(), As::invoker, "",
       "line 1: '../NEW' is not an icon name"},
      {"an empty sheet", [](const fs::path& d) { put(d, "boxes.txt", "# nothing\n\n"); }, sheet(),
       As::invoker, "", "boxes.txt, it names no box"},
      {"no sheet", nullptr, sheet(), As::invoker, "",
       "cannot read the sheet file 'boxes.txt': no such file or folder"},
      {"a sheet from a missing picture",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.PCX");
         put(d, "boxes.txt", "NEW 0,0,7,0\n");
       },
       sheet(), As::invoker, loading_failed("Error opening [ROSE.PCX]\n"),
       "nothing was cut from 'ROSE.PCX': cannot open 'ROSE.PCX': no such file"},
      {"a sheet with a read-only icon among its boxes",
       [](const fs::path& d) {
         put(d, "boxes.txt", "NEW 0,0,7,0\nROSE 0,0,7,0\n");
         give_to_nobody(d);
         give_to_nobody(d / "ROSE.ICN");
         fs::permissions(d / "ROSE.ICN",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       sheet(), As::nobody, "", "line 2: cannot replace 'ROSE.ICN': permission denied"},
      {"a sheet with a folder where an icon goes",
       [](const fs::path& d) {
         put(d, "boxes.txt", "NEW 0,0,7,0\nROSE 0,0,7,0\n");
         fs::remove(d / "ROSE.ICN");
         fs::create_directory(d / "ROSE.ICN");
       },
       sheet(), As::invoker, "", "line 2: cannot replace 'ROSE.ICN': is a folder"},
      // A preview of an icon over a picture checks the icon, the mask and the picture, and
      // writes nothing unless all of them can be drawn.
      {"a preview of a file that is no image block", nullptr, over("ROSE.ICN", "0,0"), As::invoker,
       "", "'ROSE.ICN' is not an icon: it has 3 bytes, too few"},
      {"a preview with a mask of another size",
       [](const fs::path& d) {
         put(d, "NEW.ICN", icon_of({1, 2, 3}));
         put(d, "NEW.MSK", icon_of({15, 15}));
       },
       over("NEW.ICN", "5,5", {"--mask", "NEW.MSK"}), As::invoker, "",
       "the mask 'NEW.MSK' is 8 x 2 and the icon 'NEW.ICN' 8 x 3: a mask is the size of its "
       "icon"},
      {"a preview with a mask that is no image block",
       [](const fs::path& d) {
         put(d, "NEW.ICN", icon_of({1, 2, 3}));
       },
       over("NEW.ICN", "5,5", {"--mask", "ROSE.ICN"}), As::invoker, "",
       "'ROSE.ICN' is not a mask: it has 3 bytes"},
      {"a preview over a picture that the program refuses",
       [](const fs::path& d) {
         put(d, "ROSE.PCX", picture(Header{.bits_per_pixel = 8, .planes = 1}));
         put(d, "NEW.ICN", icon_of({1}));
       },
       over("NEW.ICN", "0,0"), As::invoker, "",
       "cannot draw the icon over 'ROSE.PCX': the program refused it: [ 256 COLOR IMAGES"},
      {"a preview over a missing picture",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.PCX");
         put(d, "NEW.ICN", icon_of({1}));
       },
       over("NEW.ICN", "0,0"), As::invoker, "",
       "cannot draw the icon over 'ROSE.PCX': cannot open 'ROSE.PCX': no such file"},
      {"a preview wholly off the screen",
       [](const fs::path& d) {
         put(d, "NEW.ICN", icon_of({1, 2}));
       },
       over("NEW.ICN", "-8,100"), As::invoker, "",
       "the icon 'NEW.ICN' (8 x 2) at -8,100 lies wholly off the 640 x 350 screen"},
      {"a preview at no place", [](const fs::path& d) { put(d, "NEW.ICN", icon_of({1})); },
       over("NEW.ICN", "3"), As::invoker, "",
       "--at needs X,Y, where the icon's top-left pixel goes"},
      {"a preview without --at",
       [](const fs::path& d) { put(d, "NEW.ICN", icon_of({1})); },
       {"--to-png", "NEW.ICN", "out.png", "--over", "ROSE"},
       As::invoker,
       "",
       "--over needs --at X,Y"},
      {"a preview that would replace the picture",
       [](const fs::path& d) { put(d, "NEW.ICN", icon_of({1})); },
       {"--to-png", "NEW.ICN", "rose.pcx", "--over", "ROSE", "--at", "0,0"},
       As::invoker,
       "",
       "would replace the picture 'ROSE.PCX'"},
      {"a preview that would replace the mask",
       [](const fs::path& d) { put(d, "NEW.ICN", icon_of({1})); },
       {"--to-png", "NEW.ICN", "NEW.MSK", "--over", "ROSE", "--at", "0,0", "--mask", "NEW.MSK"},
       As::invoker,
       "",
       "would replace the mask 'NEW.MSK'"},
      {"a preview in a window without one",
       [](const fs::path& d) { put(d, "NEW.ICN", icon_of({1})); },
       {"--view", "NEW.ICN", "--over", "ROSE", "--at", "0,0"},
       As::invoker,
       "",
       testing::kWindowBuilt ? "no display to show the screen on"
                             : "this glyphcut was built without a window"},
      // --find-boxes prints a sheet on stdout only when there is a box to cut; the program's
      // own words go to stderr.
      {"sprites looked for on a missing picture",
       [](const fs::path& d) { fs::remove(d / "ROSE.PCX"); },
       {"--find-boxes", "ROSE"},
       As::invoker,
       "",
       "no sprites were found on 'ROSE.PCX': cannot open 'ROSE.PCX': no such file or folder"},
      {"sprites looked for on a picture of one colour",
       nullptr,
       {"--find-boxes", "ROSE"},
       As::invoker,
       "",
       "no sprites on 'ROSE.PCX': every one of its 8 x 1 pixels is colour 12"},
      {"sprites looked for where each is too large for one block",
       [](const fs::path& d) {
         std::vector pixels(350, std::vector(640, 0));
         for (int y = 5; y < 345; ++y) {
           for (int x = 5; x < 635; ++x)
             pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 9;
         }
         put(d, "ROSE.PCX", fixture::planar_picture(pixels));
       },
       {"--find-boxes", "ROSE"},
       As::invoker,
       std::nullopt,
       "none of the 1 box found on 'ROSE.PCX' fits in one image block"},
      // With a mask, the icon, the mask and the sprite are written all together or none.
      {"a cut whose sprite would replace a read-only file",
       [](const fs::path& d) {
         put(d, "ROSE.SPR", "old sprite");
         give_to_nobody(d);
         give_to_nobody(d / "ROSE.ICN");
         give_to_nobody(d / "ROSE.SPR");
         fs::permissions(d / "ROSE.SPR",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       with_mask(cut(), "3"), As::nobody, "", "cannot replace 'ROSE.SPR': permission denied"},
      {"a cut whose mask's place is a folder",
       [](const fs::path& d) { fs::create_directory(d / "ROSE.MSK"); }, with_mask(cut(), "0"),
       As::invoker, "", "the mask 'ROSE.MSK': cannot replace 'ROSE.MSK': is a folder"},
      {"a sheet with a folder where a line's sprite goes",
       [](const fs::path& d) {
         put(d, "boxes.txt", "NEW 0,0,7,0\nTWO 0,0,3,0\n");
         fs::create_directory(d / "TWO.SPR");
       },
       with_mask(sheet(), "15"), As::invoker, "", "line 2: cannot replace 'TWO.SPR': is a folder"},
      // An icon as source code.
      {"the source of an icon that is not one",
       nullptr,
       {"--to-source", "ROSE.ICN", "rose.h"},
       As::invoker,
       "",
       "'ROSE.ICN' is not an icon: it has 3 bytes, too few for its two size words"},
      {"the source of no icon",
       nullptr,
       {"--to-source", "NONE.ICN", "none.h"},
       As::invoker,
       "",
       "cannot read the icon 'NONE.ICN': no such file or folder"},
      {"the source written over its icon",
       nullptr,
       {"--to-source", "ROSE.ICN", "ROSE.ICN"},
       As::invoker,
       "",
       "would replace the icon 'ROSE.ICN'"},
      {"a source whose language its name leaves open",
       nullptr,
       {"--to-source", "ROSE.ICN", "ROSE.INC"},
       As::invoker,
       "",
       "'ROSE.INC' may be Pascal or assembler: say which with --lang pascal or --lang asm"},
      {"a sheet's source where a folder is",
       [](const fs::path& d) {
         put(d, "boxes.txt", "NEW 0,0,7,0\n");
         fs::create_directory(d / "icons.h");
       },
       {"--sheet", "boxes.txt", "ROSE", "--to-source", "icons.h"},
       As::invoker,
       "",
       "cannot replace 'icons.h': is a folder"},
      {"no picture", [](const fs::path& d) { fs::remove(d / "ROSE.PCX"); }, cut(), As::invoker,
       loading_failed("Error opening [ROSE.PCX]\n"),
       "cannot open 'ROSE.PCX': no such file or folder"},
      {"the picture is a folder",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.PCX");
         fs::create_directory(d / "ROSE.PCX");
       },
       cut(), As::invoker, loading_failed("Error opening [ROSE.PCX]\n"),
       "cannot open 'ROSE.PCX': is a folder"},
      {"the name is a folder", [](const fs::path& d) { fs::create_directory(d / "art"); },
       cut("art/"), As::invoker, loading_failed("Error opening [art/.PCX]\n"),
       "cannot open 'art/.PCX': no such file or folder"},
      {"the picture may not be read",
       [](const fs::path& d) {
         give_to_nobody(d);
         give_to_nobody(d / "ROSE.ICN");
         fs::permissions(d / "ROSE.PCX", fs::perms::none);
       },
       cut(), As::nobody, loading_failed("Error opening [ROSE.PCX]\n"),
       "cannot open 'ROSE.PCX': permission denied"},
      {"shorter than its header",
       [](const fs::path& d) {
         Bytes header = Header{}.bytes();
         header.pop_back();
         put(d, "ROSE.PCX", header);
       },
       cut(), As::invoker, loading_failed("Error reading [ROSE.PCX]\n"), ""},
      {"a wrong first byte",
       [](const fs::path& d) { put(d, "ROSE.PCX", picture(Header{.manufacturer = 11})); }, cut(),
       As::invoker, loading_failed("Not a PCX file.\n"), ""},
      {"256 colours",
       [](const fs::path& d) {
         put(d, "ROSE.PCX", picture(Header{.bits_per_pixel = 8, .planes = 1}));
       },
       cut(), As::invoker, loading_failed(kDeep),
       "'ROSE.PCX' has 8 bits a pixel, and it cannot be converted either: "},
      {"24 bits a pixel",
       [](const fs::path& d) {
         put(d, "ROSE.PCX", picture(Header{.bits_per_pixel = 8, .planes = 3}));
       },
       cut(), As::invoker, loading_failed(kDeep),
       "'ROSE.PCX' has 24 bits a pixel, and it cannot be converted either: "},
      {"16 colours, 65535 lines of 65535 bytes",
       [](const fs::path& d) {
         put(d, "ROSE.PCX", picture(Header{.ymax = 65534, .bytes_per_line = 65535}));
       },
       cut(), As::invoker, loading_failed("[ INSUFFICIENT MEMORY TO LOAD IMAGE ]\n"), ""},
      {"16 colours, 350 lines of 65535 bytes",
       [](const fs::path& d) { put(d, "ROSE.PCX", picture(Header{.bytes_per_line = 65535})); },
       cut(), As::invoker, loading_failed("[ INSUFFICIENT MEMORY TO LOAD IMAGE ]\n"), ""},
      {"monochrome, 65535 lines of 65535 bytes",
       [](const fs::path& d) {
         put(d, "ROSE.PCX", picture(Header{.ymax = 65534, .planes = 1, .bytes_per_line = 65535}));
       },
       cut(), As::invoker, loading_failed("[ INSUFFICIENT MEMORY TO LOAD IMAGE ]\n"), ""},
      {"the picture is /dev/zero",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.PCX");
         fs::create_symlink("/dev/zero", d / "ROSE.PCX");
       },
       cut(), As::invoker, loading_failed("Error opening [ROSE.PCX]\n"),
       "cannot open 'ROSE.PCX': is not a regular file"},
      {"the picture is /dev/null",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.PCX");
         fs::create_symlink("/dev/null", d / "ROSE.PCX");
       },
       cut(), As::invoker, loading_failed("Error opening [ROSE.PCX]\n"),
       "cannot open 'ROSE.PCX': is not a regular file"},
      {"an events file with a bad line",
       [](const fs::path& d) { put(d, "events.txt", std::string("move 1 1\nfly 2 2\n")); },
       events("events.txt"), As::invoker, "", "events.txt: line 2: unknown event 'fly'"},
      {"an endless events file", nullptr, events("/dev/zero"), As::invoker, "",
       "the events file '/dev/zero' is larger than 1 MiB"},
      {"an events file over 1 MiB",
       [](const fs::path& d) {
         std::string text;
         while (text.size() <= (1 << 20)) text += "move 1 1\n";
         put(d, "events.txt", text);
       },
       events("events.txt"), As::invoker, "", "the events file 'events.txt' is larger than 1 MiB"},
      {"the events file is a folder", [](const fs::path& d) { fs::create_directory(d / "ev"); },
       events("ev"), As::invoker, "", "cannot read the events file 'ev': is a folder"},
      {"no events file", nullptr, events("none.txt"), As::invoker, "",
       "cannot read the events file 'none.txt': no such file or folder"},
      // What the icon cannot replace is refused before anything runs.
      {"the folder may not be written",
       [](const fs::path& d) {
         fs::permissions(d,
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       cut(), As::nobody, "", "the icon 'ROSE.ICN': cannot replace 'ROSE.ICN': permission denied"},
      {"a read-only icon",
       [](const fs::path& d) {
         give_to_nobody(d);
         give_to_nobody(d / "ROSE.ICN");
         fs::permissions(d / "ROSE.ICN",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       cut(), As::nobody, "", "the icon 'ROSE.ICN': cannot replace 'ROSE.ICN': permission denied"},
      {"the icon is a folder",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.ICN");
         fs::create_directory(d / "ROSE.ICN");
       },
       cut(), As::invoker, "", "cannot replace 'ROSE.ICN': is a folder"},
      {"the icon is a link into a missing folder",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.ICN");
         fs::create_symlink("gone/ROSE.ICN", d / "ROSE.ICN");
       },
       cut(), As::invoker, "", "cannot replace 'gone/ROSE.ICN': no such file or folder"},
      {"the icon is a link to the picture",
       [](const fs::path& d) {
         fs::remove(d / "ROSE.ICN");
         fs::create_symlink("ROSE.PCX", d / "ROSE.ICN");
       },
       cut(), As::invoker, "", "the icon 'ROSE.ICN' would replace the picture 'ROSE.PCX'"},
      {"the icon is a DOS device", nullptr, cut("CON"), As::invoker, "",
       "'CON.ICN' is the name of a device on DOS"},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

// Art of `count` colours of the EGA's 64, a pixel each in one row, as a PPM for the writers.
std::string ega_colours_ppm(int count) {
  std::string text = "P6\n" + std::to_string(count) + " 1\n255\n";
  for (int i = 0; i < count; ++i) {
    for (const int level : {i >> 4 & 3, i >> 2 & 3, i & 3}) text += static_cast<char>(level * 0x55);
  }
  return text;
}

// Runs a writer of art in `dir`.
void write_art(const fs::path& dir, const std::string& command) {
  const auto made = testing::run_command({"sh", "-c", command}, dir);
  ASSERT_EQ(made.status, 0) << command << ": " << made.err;
}

// A PNG whose header claims 60000 x 60000 RGB pixels, with a little data after it.
std::string huge_png() {
  const auto chunk = [](const std::string& type, const std::string& data) {
    std::string bytes;
    for (const auto size = static_cast<std::uint32_t>(data.size());
         const int shift : {24, 16, 8, 0}) {
      bytes += static_cast<char>(size >> shift & 0xFF);
    }
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    bytes += body;
    for (const int shift : {24, 16, 8, 0}) bytes += static_cast<char>(crc >> shift & 0xFF);
    return bytes;
  };
  const std::string side = {0, 0, static_cast<char>(0xEA), 0x60};  // 60000
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", side + side + "\x08\x02" + std::string(3, '\0')) +
         chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + chunk("IEND", "");
}

std::vector<std::string> art_cut(const std::string& name) {
  return {"--headless", "--select", "0,0,7,0", name};
}
std::vector<std::string> to_pcx(const std::string& art, const std::string& out = "OUT.PCX") {
  return {"--to-pcx", art, out};
}

// Art that GLYPHCUT converts, given as NAME (where NAME.PCX is not there) or to --to-pcx, that
// cannot be shown: nothing runs, nothing is written. And the pictures that the program refuses
// as 256 colours, for which the host says what would make one that it shows.
TEST(BadInput, ArtThatCannotBeShownIsRefusedWithWhyAndNothingIsWritten) {
  const Refusal cases[] = {
      {"art of 17 colours",
       [](const fs::path& d) {
         put(d, "src.ppm", ega_colours_ppm(17));
         write_art(d, "pnmtopng src.ppm >art.png");
       },
       art_cut("art.png"), As::invoker, "", "cannot convert 'art.png' (PNG, 17 x 1"},
      {"art with a colour far from every EGA colour",
       [](const fs::path& d) {
         put(d, "src.ppm", std::string("P6\n2 1\n255\n\x00\x00\x00\x80\x80\x00", 17));
         write_art(d, "pnmtopng src.ppm >art.png");
       },
       art_cut("art.png"), As::invoker, "", "cannot convert 'art.png' (PNG, 2 x 1"},
      {"art with partly transparent pixels",
       [](const fs::path& d) { write_art(d, "convert -size 8x2 'xc:rgba(255,0,0,0.5)' art.png"); },
       to_pcx("art.png"), As::invoker, "", "cannot convert 'art.png' (PNG, 8 x 2"},
      {"art that is no picture",
       [](const fs::path& d) { put(d, "art.png", std::string("a note, not a picture\n")); },
       to_pcx("art.png"), As::invoker, "", "cannot convert 'art.png': "},
      {"a name that is no picture, as ever",
       [](const fs::path& d) { put(d, "notes.txt", std::string("a note\n")); },
       art_cut("notes.txt"), As::invoker, loading_failed("Error opening [notes.PCX]\n"),
       "cannot open 'notes.PCX': no such file or folder"},
      {"a truncated PNG",
       [](const fs::path& d) {
         put(d, "src.ppm", ega_colours_ppm(16));
         write_art(d, "pnmtopng src.ppm | head -c 60 >art.png");
       },
       art_cut("art.png"), As::invoker, "", "cannot convert 'art.png': "},
      {"a truncated GIF",
       [](const fs::path& d) {
         put(d, "src.ppm", ega_colours_ppm(16));
         write_art(d, "ppmtogif src.ppm 2>/dev/null | head -c 40 >art.gif");
       },
       to_pcx("art.gif"), As::invoker, "", "cannot convert 'art.gif': "},
      {"a PNG of 60000 x 60000 pixels", [](const fs::path& d) { put(d, "art.png", huge_png()); },
       art_cut("art.png"), As::invoker, "", "cannot convert 'art.png': "},
      {"no art", nullptr, to_pcx("none.png"), As::invoker, "",
       "cannot read the picture 'none.png': no such file or folder"},
      {"--to-pcx over its art",
       [](const fs::path& d) { write_art(d, "convert -size 8x2 xc:red art.png"); },
       to_pcx("art.png", "art.png"), As::invoker, "",
       "the PCX 'art.png' would replace the picture 'art.png'"},
      {"--to-pcx over its art in another case",
       [](const fs::path& d) { write_art(d, "convert -size 8x2 xc:red art.png"); },
       to_pcx("art.png", "ART.PNG"), As::invoker, "", "would replace the picture 'art.png'"},
      {"--to-pcx over a link to its art",
       [](const fs::path& d) {
         write_art(d, "convert -size 8x2 xc:red art.png");
         fs::create_symlink("art.png", d / "OUT.PCX");
       },
       to_pcx("art.png"), As::invoker, "", "would replace the picture 'art.png'"},
      {"256 colours, 16 of them used",
       [](const fs::path& d) {
         put(d, "src.ppm", ega_colours_ppm(16));
         write_art(d, "ppmtopcx -8bit src.ppm >ROSE.PCX");
       },
       cut(), As::invoker, loading_failed(kDeep),
       "'ROSE.PCX' has 8 bits a pixel and uses 16 colours; this writes it as a picture of 16 "
       "colours that the program shows:\n  glyphcut --to-pcx ROSE.PCX ROSE-16.PCX\n"},
      {"256 colours, 40 of them used",
       [](const fs::path& d) {
         put(d, "src.ppm", ega_colours_ppm(40));
         write_art(d, "ppmtopcx -8bit src.ppm >ROSE.PCX");
       },
       cut(), As::invoker, loading_failed(kDeep),
       "'ROSE.PCX' has 8 bits a pixel and uses 40 colours, more than the 16 that the program "
       "shows"},
  };
  for (const Refusal& c : cases) expect_refused(c);
}

// A picture is a file: a FIFO would hold the run until something wrote to it, so it is
// refused at once. The events file, though, may well come through a pipe.
TEST(BadInput, AFifoAsThePictureIsRefusedAtOnceAndAsTheEventsFileIsRead) {
  expect_refused({"the picture is a FIFO",
                  [](const fs::path& d) {
                    fs::remove(d / "ROSE.PCX");
                    ASSERT_EQ(::mkfifo((d / "ROSE.PCX").c_str(), 0644), 0);
                  },
                  cut(), As::invoker, loading_failed("Error opening [ROSE.PCX]\n"),
                  "cannot open 'ROSE.PCX': is not a regular file"});

  TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 12));
  ASSERT_EQ(::mkfifo(dir.file("events.fifo").c_str(), 0644), 0);
  std::thread writer(
      [&] { std::ofstream(dir.file("events.fifo")) << "move 0 0\ndown\nmove 7 0\nup\n"; });
  const Timed r = run_timed(events("events.fifo"), dir.path());
  writer.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("ROSE.ICN"), icon_of({12}));
}

// Replacing the file that a link names must not turn a device into a file: as root, a link to
// /dev/null would otherwise take /dev/null away from the whole system. The device here is a
// node of the test's own that acts as /dev/full.
TEST(BadInput, AnIconLinkedToADeviceLeavesTheDeviceAlone) {
  expect_refused({"the icon is a link to a device",
                  [](const fs::path& d) {
                    fs::remove(d / "ROSE.ICN");
                    ASSERT_EQ(::mknod((d / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0)
                        << "making a device node needs root: " << std::strerror(errno);
                    fs::create_symlink("full", d / "ROSE.ICN");
                  },
                  cut(), As::invoker, "", "cannot replace 'full': is not a regular file"});
}

// A tmpfs of 64 KiB in a mount namespace of this process's own, so that nothing reaches the
// host's mounts, unmounted at the end of the test.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    static const bool unshared = ::unshare(CLONE_NEWNS) == 0 &&
                                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    mounted_ = unshared && ::mount("glyphcut-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                                   "size=64k,mode=0755") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] const std::string& why() const { return why_; }

  // Writes a file until no byte more fits.
  void fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::vector<char> block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_;
};

TEST(BadInput, AFullDiskSavesNothing) {
  TempDir dir;
  const SmallDisk disk(dir.path());
  ASSERT_TRUE(disk.mounted())
      << "a full disk is a small tmpfs in a mount namespace of the test's own, which needs root "
         "and a root folder that is a mount point (a chroot's is not, unless it is bound onto "
         "itself): "
      << disk.why();
  dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 12));
  dir.write("ROSE.ICN", old_icon());
  disk.fill();
  expect_refused({"a full disk", nullptr, cut(), As::invoker,
                  not_saved("[ ERROR WRITING ROSE.ICN ]"), "no space left on the device"},
                 dir.path());
  // A sheet whose icons fill the disk part of the way: none is replaced, the first included.
  fs::remove(dir.path() / "filler");
  std::string boxes = "ROSE 0,0,7,0\n";
  for (int i = 0; i < 400; ++i) boxes += "B" + std::to_string(i) + " 0,0,639,40\n";
  put(dir.path(), "boxes.txt", boxes);
  expect_refused({"a sheet that fills the disk", nullptr, sheet(), As::invoker, kLoading,
                  "no space left on the device; nothing was replaced"},
                 dir.path());
}

// Pictures that load: the run saves an icon of what the screen shows.
struct Loaded {
  const char* what;
  int left, top;             // the box's top left corner; it is 8 pixels wide
  std::vector<int> colours;  // of its rows, top row first
  bool nothing_drawn;        // and the host warns that the icon is all colour 0
  Bytes picture;
};

// 8 x 1 in 2 or 3 planes. Past the end of the data every plane reads as set, so a drawn
// picture would not be colour 0.
Bytes planes(std::uint8_t n) {
  return picture(Header{.xmax = 7, .ymax = 0, .planes = n, .bytes_per_line = 1});
}

// 16 colours, lines `first` to `last` as the header counts them, in 16 bits.
Bytes lines(std::uint16_t first, std::uint16_t last) {
  return picture(Header{.ymin = first, .ymax = last});
}

// Monochrome, 16 x 2: the run of the last line is 3 bytes long, its line 2.
Bytes mono_overshoot() {
  return picture(Header{.xmax = 15, .ymax = 1, .planes = 1, .bytes_per_line = 2},
                 {0xC2, 0xFF, 0xC3, 0xFF});
}

// 16 colours, 16 x 2: the code that completes the first slice runs 1 byte past it.
Bytes run_past_its_slice() {
  Bytes data = {0xC3, 0xFF, 0xC2, 0x00, 0xC2, 0x00, 0xC2, 0x00};         // line 0: colour 1
  const Bytes line1 = {0xC2, 0x00, 0xC2, 0xFF, 0xC2, 0x00, 0xC2, 0x00};  // colour 2
  data.insert(data.end(), line1.begin(), line1.end());
  return picture(Header{.xmax = 15, .ymax = 1, .bytes_per_line = 2}, data);
}

// Three lines of colour 5, of which the file keeps only the first.
Bytes truncated() {
  const Bytes whole = fixture::solid_picture(8, 3, 5);
  const Bytes first = fixture::solid_picture(8, 1, 5);
  return {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(first.size())};
}

// Lines 10 to 5, which wrap to 65532 lines, 8 pixels wide; only the first, colour 9, has data.
Bytes wrapped_height() {
  return fixture::encoded_picture(Header{.ymin = 10, .xmax = 7, .ymax = 5, .bytes_per_line = 1},
                                  {{0xFF}, {0}, {0}, {0xFF}});
}

// One line of 65535 bytes a plane, colour 1 all along.
Bytes long_line() {
  return fixture::encoded_picture(
      Header{.xmax = 639, .ymax = 0, .bytes_per_line = 65535},
      {Bytes(65535, 0xFF), Bytes(65535, 0), Bytes(65535, 0), Bytes(65535, 0)});
}

TEST(BadInput, OddPicturesLoadAndTheIconIsWhatTheScreenShows) {
  const Loaded cases[] = {
      {"two planes", 0, 0, {0}, true, planes(2)},
      {"three planes", 0, 0, {0}, true, planes(3)},
      {"lines 1 to 0", 0, 0, {0}, true, lines(1, 0)},
      {"lines 0 to 65535, 65536 of them", 0, 0, {0}, true, lines(0, 65535)},
      {"lines of 0 bytes", 0, 0, {0}, true, picture(Header{.bytes_per_line = 0})},
      {"a monochrome last line that a run overshoots", 0, 0, {0}, true, mono_overshoot()},
      {"a run that overshoots its line", 0, 0, {1, 2}, false, run_past_its_slice()},
      {"data cut short: what is missing is colour 15", 0, 0, {5, 15, 15}, false, truncated()},
      {"lines 10 to 5, which wrap to 65532", 0, 0, {9, 15}, false, wrapped_height()},
      {"a line of 65535 bytes runs on over the lines below", 632, 0, {1, 1}, false, long_line()},
  };
  for (const Loaded& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("ROSE.PCX", c.picture);
    dir.write("ROSE.ICN", old_icon());
    const int bottom = c.top + static_cast<int>(c.colours.size()) - 1;
    const Timed r = run_timed({"--headless", "--select",
                               std::to_string(c.left) + "," + std::to_string(c.top) + "," +
                                   std::to_string(c.left + 7) + "," + std::to_string(bottom),
                               "ROSE"},
                              dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("has been saved to [    ROSE.ICN]"), std::string::npos) << r.out;
    if (c.nothing_drawn) {
      EXPECT_NE(r.err.find(kNothingDrawn), std::string::npos) << r.err;
    } else {
      EXPECT_TRUE(testing::only_verified(r.err)) << r.err;
    }
    EXPECT_EQ(dir.read("ROSE.ICN"), icon_of(c.colours));
    EXPECT_EQ(dir.read("ROSE.PCX"), c.picture);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2) << "nothing left behind";
    expect_bounded(r);
  }
}

TEST(BadInput, NamesWithPathsDotsSpacesAndOtherLettersFindTheirPictures) {
  struct Name {
    const char* typed;
    const char* picture;
    const char* icon;
    const char* shown;  // in the closing box; nothing for letters that code page 437 lacks
  };
  const Name cases[] = {
      {"art.v2/my rose.pcx", "art.v2/my rose.PCX", "art.v2/my rose.ICN", "[art.v2/my rose.ICN]"},
      {"art.v2/../ROSE", "ROSE.PCX", "ROSE.ICN", "[art.v2/../ROSE.ICN]"},
      {"my.rose.bmp", "my.PCX", "my.ICN", "[      my.ICN]"},
      {"café", "café.PCX", "café.ICN", "[    café.ICN]"},
      {"日本", "日本.PCX", "日本.ICN", nullptr},
  };
  for (const Name& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    fs::create_directory(dir.path() / "art.v2");
    dir.write(c.picture, fixture::solid_picture(8, 1, 12));
    auto expected = snapshot(dir.path());
    const Timed r = run_timed(cut(c.typed), dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(testing::only_verified(r.err)) << r.err;
    if (c.shown != nullptr) {
      EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    }
    EXPECT_EQ(dir.read(c.icon), icon_of({12}));
    auto after = snapshot(dir.path());
    after.erase(c.icon);
    EXPECT_EQ(after, expected) << "only the icon is new";
    expect_bounded(r);
  }
}

TEST(BadInput, AnIconThatIsALinkStaysALinkAndItsFileIsReplaced) {
  TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(8, 1, 12));
  fs::create_directory(dir.path() / "icons");
  dir.write("icons/rose.icn", old_icon());
  fs::permissions(dir.path() / "icons/rose.icn",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("icons/rose.icn", dir.path() / "ROSE.ICN");
  const Timed r = run_timed(cut(), dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "ROSE.ICN"));
  EXPECT_EQ(fs::read_symlink(dir.path() / "ROSE.ICN"), "icons/rose.icn");
  EXPECT_EQ(dir.read("icons/rose.icn"), icon_of({12}));
  EXPECT_EQ(fs::status(dir.path() / "icons/rose.icn").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), {}), 4)
      << "nothing left behind";
  expect_bounded(r);
}

TEST(BadInput, WhateverAHeaderClaimsARunEndsInUnder16MiB) {
  const Header claims[] = {
      {.xmax = 65534, .ymax = 65534, .bytes_per_line = 65535},
      {.ymax = 0, .bytes_per_line = 65535},
      {.ymax = 1, .bytes_per_line = 65535},
      {.xmax = 15, .ymax = 65534, .bytes_per_line = 2},
      {.xmax = 7, .ymax = 65534, .bytes_per_line = 0},
      {.ymin = 10, .ymax = 5, .bytes_per_line = 2},
      {.ymin = 0, .ymax = 65535},
      {.xmin = 0, .xmax = 65535},
      {.xmax = 65534, .ymax = 65534, .planes = 1, .bytes_per_line = 65535},
      {.xmax = 63, .ymax = 65534, .planes = 1, .bytes_per_line = 8},
      {.xmax = 63, .ymax = 7, .planes = 1, .bytes_per_line = 65535},
      {.ymin = 5, .ymax = 4, .planes = 1},
      {.xmax = 65534, .ymax = 65534, .planes = 2, .bytes_per_line = 65535},
      {.xmax = 7, .ymax = 65534, .planes = 255, .bytes_per_line = 1},
      {.planes = 0},
      {.bits_per_pixel = 8, .xmax = 65534, .ymax = 65534, .planes = 1, .bytes_per_line = 65535},
  };
  // Past the end of a file every byte reads as a run of 63; a megabyte of one-byte codes is
  // the slowest data there is to decode.
  const Bytes datas[] = {{}, Bytes(1 << 20, 0x01)};
  TempDir dir;
  double worst_seconds = 0;
  long worst_kib = 0;
  for (const Header& h : claims) {
    for (const Bytes& data : datas) {
      SCOPED_TRACE(::testing::Message()
                   << int{h.planes} << " planes, " << int{h.bits_per_pixel} << " bits, lines "
                   << h.ymin << " to " << h.ymax << " of " << h.bytes_per_line << " bytes, "
                   << data.size() << " bytes of data");
      dir.write("ROSE.PCX", picture(h, data));
      const Timed r = run_timed({"--headless", "--select", "0,0,639,100", "ROSE"}, dir.path());
      EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << "\n" << r.err;
      expect_bounded(r);
      worst_seconds = std::max(worst_seconds, r.seconds);
      worst_kib = std::max(worst_kib, r.peak_kib);
    }
  }
  // Figures for whoever reads the log: a busy machine makes them larger, so nothing checks them.
  const int worst_ms = static_cast<int>(worst_seconds * 1000);
  std::printf("the slowest run took %d ms; the largest peak was %ld KiB\n", worst_ms, worst_kib);
  RecordProperty("worst_ms", worst_ms);
  RecordProperty("worst_peak_kib", static_cast<int>(worst_kib));
}

}  // namespace
}  // namespace host
