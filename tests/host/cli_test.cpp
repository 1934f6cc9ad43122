/*
 * Runs the glyphcut program with different arguments and checks its exit status, standard output
 * and standard error. The tests are independent, and each judges only what one finished run left
 * behind. Texts that must match exactly are compared whole, and longer ones by a prefix or a
 * telling fragment. The table-driven test also looks in its folder for the icon, so that a refusal
 * is shown to have cut nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

using testing::run_glyphcut;

TEST(Cli, WithoutNameTheProgramPrintsItsUsageBoxInUtf8) {
  const auto r = run_glyphcut({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("╒════", 0), 0u);
  EXPECT_NE(r.out.find("│ Format:  GLYPHCUT <Filename.PCX>"), std::string::npos);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 23);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

TEST(Cli, Cp437ConsoleGivesTheProgramsOwnBytesWithCrLf) {
  const auto r = run_glyphcut({"--console", "cp437"});
  EXPECT_EQ(r.status, 0);
  // Must be an ASSERT: substr(65, 3) below throws when the output is shorter than 65 bytes.
  ASSERT_GE(r.out.size(), 68u);
  EXPECT_EQ(r.out.substr(0, 2), "\xD5\xCD");
  // One byte per column here: the row fills offsets 0 to 65, so its corner is byte 65 and CR LF
  // are bytes 66 and 67.
  EXPECT_EQ(r.out.substr(65, 3), "\xB8\r\n") << "66 columns, then CR LF";
  // 23 rows of 66 + 2 bytes make 1564, the same row count as the UTF-8 test's 23 newlines.
  EXPECT_EQ(r.out.size(), 23u * 68u);
}

TEST(Cli, HeadlessWithoutScriptHasNoMouse) {
  const auto r = run_glyphcut({"--headless", "ROSE"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "[ NOT MOUSE INSTALLED ] - [ EXITING ]\n");
}

TEST(Cli, AWindowWithoutADisplayIsRefusedAtOnce) {
  const auto r = run_glyphcut({"--window", "--select", "0,0,1,1", "ROSE"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(testing::kWindowBuilt ? "no display to open a window on"
                                             : "this glyphcut was built without a window; "),
            std::string::npos)
      << r.err;
}

#ifndef GLYPHCUT_WITH_WINDOW
// Built without the window, glyphcut runs where a display is as where none is: headless when
// it may choose, and --window or --view are refused with why, before anything runs.
TEST(Cli, WithoutTheWindowBuiltADisplayChangesNothing) {
  fixture::TempDir dir;
  dir.write("ROSE.PCX", fixture::solid_picture(16, 16, 4));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // on stderr; nullptr: only that the icon was verified
  };
  // The order matters because the cases share one folder: the first two must leave no icon, the
  // third cuts ROSE.ICN, and the fourth then names a file that exists.
  const Case cases[] = {
      {{"--window", "--select", "0,0,7,7", "ROSE"}, 2, "built without a window; run it headless"},
      {{"ROSE"}, 2, "built without a window; give the box with --select"},
      {{"--select", "0,0,7,7", "ROSE"}, 0, nullptr},
      {{"--view", "ROSE.ICN"}, 2, "built without a window; --to-png ICON.ICN OUT.png"},
  };
  for (const Case& c : cases) {
    // False for the first three cases and true for the last, whose refusal must leave the earlier
    // icon in place.
    const bool cut_before = std::filesystem::exists(dir.file("ROSE.ICN"));
    // env sets DISPLAY for the child alone, leaving the test process's own environment unchanged.
    std::vector<std::string> command{"env", "DISPLAY=:99", GLYPHCUT_BINARY};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const auto r = testing::run_command(command, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args.front() << ": " << r.err;
    if (c.says == nullptr) {
      EXPECT_TRUE(testing::only_verified(r.err)) << r.err;
      EXPECT_TRUE(std::filesystem::exists(dir.file("ROSE.ICN")));
    } else {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args.front() << ": " << r.err;
      EXPECT_EQ(std::filesystem::exists(dir.file("ROSE.ICN")), cut_before) << c.args.front();
    }
  }
}
#endif

TEST(Cli, HostOptionsAnswerThemselves) {
  const auto help = run_glyphcut({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--select X1,Y1,X2,Y2"), std::string::npos);
  const auto version = run_glyphcut({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("glyphcut ", 0), 0u);
  const auto bad = run_glyphcut({"--frobnicate", "ROSE"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("unknown option '--frobnicate'"), std::string::npos);
  const auto missing = run_glyphcut({"--events", "/nonexistent/events.txt", "ROSE"});
  EXPECT_EQ(missing.status, 2);
  // Status 2 is shared by several refusals, so the message is what tells them apart.
  EXPECT_NE(missing.err.find("cannot read the events file"), std::string::npos);
}

}  // namespace
}  // namespace host
