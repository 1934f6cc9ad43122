// What the host adds around the program: outputs never replace inputs, the icon follows the
// picture's spelling, and what the user cannot see is said on stderr.
#include <gtest/gtest.h>

#include <filesystem>

#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

using fixture::Bytes;
using testing::run_glyphcut;

// A refusal shows as status 2, empty standard output and a reason on stderr. Every case runs in
// the same folder, so the picture and the old icon are compared again after each run.
TEST(Guard, AScreenshotThatWouldReplaceThePictureOrTheIconIsRefusedBeforeAnythingRuns) {
  fixture::TempDir dir;
  const Bytes picture = fixture::solid_picture(16, 16, 4);
  dir.write("ROSE.PCX", picture);
  dir.write("ROSE.ICN", Bytes{'o', 'l', 'd'});
  // The link's target is relative, so it resolves within the temporary folder. Its name shares
  // nothing with ROSE.PCX, and only following the link reveals the clash.
  std::filesystem::create_symlink("ROSE.PCX", dir.file("alias.png"));
  struct Case {
    const char* screenshot;
    const char* says;
  };
  const Case cases[] = {
      {"ROSE.PCX", "would replace the picture"},
      {"rose.pcx", "would replace the picture"},  // the program would find it by that name
      {"./sub/../ROSE.PCX", "would replace the picture"},
      {"alias.png", "would replace the picture"},
      {"ROSE.ICN", "names the same file as the icon 'ROSE.ICN'"},
  };
  // The path ./sub/../ROSE.PCX resolves only if sub exists, so the folder is made before the first
  // run.
  std::filesystem::create_directories(dir.path() / "sub");
  for (const Case& c : cases) {
    const auto r = run_glyphcut(
        {"--headless", "--select", "0,0,3,3", "--screenshot", c.screenshot, "ROSE"}, dir.path());
    EXPECT_EQ(r.status, 2) << c.screenshot;
    EXPECT_EQ(r.out, "") << c.screenshot << ": nothing ran";
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.screenshot << ": " << r.err;
    EXPECT_EQ(dir.read("ROSE.PCX"), picture);
    EXPECT_EQ(dir.read("ROSE.ICN"), (Bytes{'o', 'l', 'd'}));
  }
}

// The argument is lower case and has no extension, yet the file on disk is MOON.PCX. The icon's
// name must take its case from the file found, not from the word typed.
TEST(Guard, ThePictureFoundUnderAnotherCaseGetsItsIconInThatCase) {
  fixture::TempDir dir;
  dir.write("MOON.PCX", fixture::solid_picture(16, 16, 4));
  const auto r = run_glyphcut({"--headless", "--select", "0,0,3,3", "moon"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[    MOON.ICN]"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.file("MOON.ICN")));
  // This check needs a file system that tells case apart; elsewhere moon.ICN would find MOON.ICN.
  EXPECT_FALSE(std::filesystem::exists(dir.file("moon.ICN")));
}

TEST(Guard, WhatTheUserCannotSeeIsSaidOnStderr) {
  fixture::TempDir dir;
  // A picture of two planes is accepted but not drawn, so its case below expects status 0 together
  // with a warning.
  fixture::Header two_planes;
  two_planes.planes = 2;
  dir.write("TWO.PCX", fixture::concat(two_planes.bytes(), Bytes(64, 0)));
  dir.write("ROSE.PCX", fixture::solid_picture(16, 16, 4));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The second case leaves out --headless and --select, so the expected reason depends on whether
  // this build has a window.
  const Case cases[] = {
      {{"--headless", "ROSE"}, 2, "headless, give the box with --select X1,Y1,X2,Y2 or --events"},
      {{"ROSE"},
       2,
       testing::kWindowBuilt ? "no display was found for a window"
                             : "this glyphcut was built without a window; give the box"},
      {{"--headless", "--select", "0,0,3,3", "TWO"}, 0, "warning: nothing of '"},
      {{"--headless", "--select", "0,0,3,3", "LILY"}, 2, "cannot open 'LILY.PCX': no such file"},
  };
  for (const Case& c : cases) {
    const auto r = run_glyphcut(c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args.back() << ": " << r.err;
  }
  // The loop searches for a phrase, but here the whole of stderr is compared, so one extra warning
  // on a good run fails the test.
  const auto quiet = run_glyphcut({"--headless", "--select", "0,0,3,3", "ROSE"}, dir.path());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err,
            "glyphcut: 'ROSE.ICN' verified: it holds the screen's pixels in the box 0,0 to 3,3\n")
      << "a run that went well says only that its icon was verified";
  // The capture line is drawn over the bottom rows after the cut; the proof sees past it.
  const auto low = run_glyphcut({"--headless", "--select", "0,318,200,349", "ROSE"}, dir.path());
  // The box ends at row 349, the last of the screen, so it takes in the rows that the capture line
  // covers.
  EXPECT_EQ(low.status, 0) << low.err;
  EXPECT_NE(low.err.find("verified"), std::string::npos) << low.err;
}

}  // namespace
}  // namespace host
