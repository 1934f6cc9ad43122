/*
 * Runs the whole program in a simulated PC and checks exit status, console text and interrupt
 * calls for two runs that end early: one without an argument, one without a mouse driver. Each
 * recorder is made before its run, so the log covers the run from its start. The other tests call
 * make_file_name directly, with no machine, for its naming rule and for the limit of the
 * destination buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/interrupt_recorder.h"
#include "pc/machine.h"
#include "tool/main/glyphcut.h"

namespace glyphcut {
namespace {

const pc::Program kProgram{&load_program, &main};

// A frame line: a left character, 64 fill characters, a right character.
std::string rule(char left, char fill, char right) {
  std::string line(1, left);
  // 1 + 64 + 1 = 66 characters, the width the test below requires of every line in the box.
  line.append(64, fill);
  line += right;
  return line;
}

TEST(RunSequence, WithoutArgumentOnlyTheUsageBoxIsPrintedAndNothingIsCalled) {
  pc::Machine m;
  const pc::InterruptRecorder log(m);
  EXPECT_EQ(m.run(kProgram, {}).status, kExitOk);
  EXPECT_TRUE(log.calls().empty()) << "not even the mouse driver's";

  const std::string& out = m.console().transcript();
  std::vector<std::string> lines;
  // Each pass moves start past one newline. Without a newline end would be npos and end + 1 would
  // wrap to 0, so the assertion inside also keeps the loop from starting over for ever.
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "every line ends with a newline";
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  // Fatal on a wrong count, because the checks below index up to lines[22].
  ASSERT_EQ(lines.size(), 23u);
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].size(), 66u) << "line " << i + 1;
  const std::string thin = rule('\xC3', '\xC4', '\xB4');
  EXPECT_EQ(lines[0], rule('\xD5', '\xCD', '\xB8'));
  EXPECT_EQ(lines[1], "\xB3       PCX to Zephyrix ICON Format Converter - Version 1.0      \xB3");
  EXPECT_EQ(lines[2], rule('\xC6', '\xCD', '\xB5'));
  EXPECT_EQ(lines[3], "\xB3 Format:  GLYPHCUT <Filename.PCX>                               \xB3");
  EXPECT_EQ(lines[4], thin);
  EXPECT_EQ(lines[5], "\xB3 The specified picture will be displayed on your screen and the \xB3");
  EXPECT_EQ(lines[6], "\xB3 mouse cursor will appear. At this time,  pull a box around the \xB3");
  EXPECT_EQ(lines[7], "\xB3 area of the picture you want to make into an icon. Release the \xB3");
  EXPECT_EQ(lines[8], "\xB3 mouse button when you are satisified with the icon size, the   \xB3");
  EXPECT_EQ(lines[9], "\xB3 the program will return to the DOS prompt. The icon will be the\xB3");
  EXPECT_EQ(lines[10], "\xB3 name of the .PCX file but with the .ICN extention.             \xB3");
  EXPECT_EQ(lines[11], thin);
  EXPECT_EQ(lines[14], thin);
  EXPECT_EQ(lines[18], thin);
  EXPECT_EQ(lines[22], rule('\xC0', '\xC4', '\xD9'));
  // The lines not compared above: only their borders are fixed here, not their wording.
  for (const std::size_t i : {12u, 13u, 15u, 16u, 17u, 19u, 20u, 21u}) {
    EXPECT_EQ(lines[i].front(), '\xB3') << i + 1;
    EXPECT_EQ(lines[i].back(), '\xB3') << i + 1;
  }
}

TEST(RunSequence, WithoutAMouseDriverTheRunStopsBeforeLoadingOrGraphics) {
  pc::Machine m(pc::MachineConfig{.mouse = false});
  const pc::InterruptRecorder log(m);
  EXPECT_EQ(m.run(kProgram, {"ROSE"}).status, kExitFailure);
  EXPECT_EQ(m.console().transcript(), "[ NOT MOUSE INSTALLED ] - [ EXITING ]\n");
  // The whole log is compared, so a video call to set a mode would fail this as much as a second
  // mouse call.
  EXPECT_EQ(log.calls(), (std::vector<pc::InterruptCall>{{0x33, 0x0000}}))
      << "one reset, and restoring a text mode that never changed calls nothing";
  EXPECT_EQ(m.video_bios().mode(), 0x03);
}

TEST(MakeFileName, BaseEndsAtTheFirstDotOfTheLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"ROSE", "ROSE.PCX"},
      {"ROSE.PCX", "ROSE.PCX"},
      {"ROSE.BMP", "ROSE.PCX"},
      {"A.B.C", "A.PCX"},
      {".hidden", ".PCX"},
      {"", ".PCX"},
      {"../art/rose.pcx", "../art/rose.PCX"},
      {"art.v2/rose", "art.v2/rose.PCX"},
      {"art/.rose", "art/.PCX"},
      {"/abs/dir/ROSE.", "/abs/dir/ROSE.PCX"},
  };
  // Shared by all cases: "art/.PCX" is written over the longer "art.v2/rose.PCX", so a missing
  // terminator would show.
  char dest[kFileNameSize];
  for (const auto& [source, expected] : cases) {
    EXPECT_TRUE(make_file_name(dest, source, "PCX")) << source;
    EXPECT_STREQ(dest, expected) << source;
  }
}

TEST(MakeFileName, RefusesANameThatDoesNotFitAndWritesNothingPastTheBuffer) {
  char dest[12 + 1 + 4];  // sentinel byte at the end
  dest[12] = '#';
  // The span ends just before dest[12], so a write one byte too far changes the '#'.
  std::span<char> room(dest, 12);
  EXPECT_TRUE(make_file_name(room, "ABCDEFG", "PCX"));  // 7 + 1 + 3 + NUL = 12
  EXPECT_STREQ(dest, "ABCDEFG.PCX");
  // 8 + 1 + 3 + NUL = 13, one too many: the name is refused and emptied, not cut short.
  EXPECT_FALSE(make_file_name(room, "ABCDEFGH", "PCX"));
  EXPECT_STREQ(dest, "");
  EXPECT_EQ(dest[12], '#');
  const std::string huge(kFileNameSize, 'x');
  char big[kFileNameSize];
  EXPECT_FALSE(make_file_name(big, huge.c_str(), "ICN"));
}

}  // namespace
}  // namespace glyphcut
