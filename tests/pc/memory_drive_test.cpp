// The memory drive that the whole-run fuzz target and the web page run on: the program's own way
// of saving (a new file created exclusively, written, closed and renamed over the icon) must work
// there as it does on the host, and its faults must fail it as a real disk would.
#include "pc/memory_drive.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "pc/dos_files.h"

namespace pc {
namespace {

using Names = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

// Follows one save from start to end: the program reads its picture, fills a new file under a
// temporary name and renames it over the icon, so the old icon stays whole until the new one is
// complete.
TEST(MemoryDrive, SavesAsTheProgramDoes) {
  MemoryDrive drive(Files{{"ROSE.PCX", "picture"}, {"ROSE.ICN", "old icon"}});
  DosFiles files;
  files.use_drive(&drive);

  DosFile* picture = files.open("rose.pcx", "rb");
  ASSERT_NE(picture, nullptr) << "names are matched without regard to case";
  std::string read;
  for (int ch; (ch = DosFiles::get(picture)) != -1;) read += static_cast<char>(ch);
  EXPECT_EQ(read, "picture");
  EXPECT_TRUE(picture->eof);
  EXPECT_EQ(files.close(picture), 0);

  // The first open already puts ROSE.$00 on the drive, before a byte is written, so the second
  // exclusive open meets an existing name and reports EEXIST at the create step.
  DosFile* temp = files.open("ROSE.$00", "wbx");
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(files.open("ROSE.$00", "wbx"), nullptr) << "x creates a new file only";
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::create, "ROSE.$00", EEXIST}));
  EXPECT_EQ(files.write("new icon", 1, 8, temp), 8u);
  EXPECT_EQ(files.close(temp), 0);
  EXPECT_EQ(files.rename("ROSE.$00", "ROSE.ICN"), 0);
  EXPECT_EQ(drive.names(), (Names{"ROSE.ICN", "ROSE.PCX"}));
  EXPECT_EQ(*drive.file("ROSE.ICN"), "new icon");

  EXPECT_EQ(files.open("LILY.PCX", "rb"), nullptr);
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::open, "LILY.PCX", ENOENT}));
  EXPECT_EQ(files.rename("LILY.$00", "LILY.ICN"), -1);
  EXPECT_EQ(files.remove("LILY.ICN"), -1);
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::remove, "LILY.ICN", ENOENT}));
  EXPECT_EQ(files.remove("rose.icn"), 0);
  EXPECT_EQ(drive.names(), (Names{"ROSE.PCX"}));
}

TEST(MemoryDrive, ModesWriteWhereFopenWould) {
  struct Case {
    const char* mode;
    const char* contents;  // of a file holding "abc" after writing "XY"
  };
  // Two bytes written to a three-byte file show where each mode starts: r+b overwrites from offset
  // 0 and leaves the c, the w modes empty the file first, and the a modes go to its end. With rb
  // nothing may reach the file, yet the close must still succeed.
  for (const Case& c : {Case{"rb", "abc"}, Case{"r+b", "XYc"}, Case{"wb", "XY"}, Case{"w+b", "XY"},
                        Case{"ab", "abcXY"}, Case{"a+b", "abcXY"}}) {
    MemoryDrive drive(Files{{"F", "abc"}});
    DosFiles files;
    files.use_drive(&drive);
    DosFile* f = files.open("F", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    files.write("XY", 1, 2, f);
    EXPECT_EQ(files.close(f), 0) << c.mode;
    EXPECT_EQ(*drive.file("F"), c.contents) << c.mode;
  }
}

TEST(MemoryDrive, ARunCutShortLeavesOnlyWhatItFinished) {
  MemoryDrive drive(Files{{"OLD", "kept"}});
  DosFiles files;
  files.use_drive(&drive);
  DosFile* renamed = files.open("A.$00", "wb");
  DosFile* open = files.open("B.$00", "wb");
  ASSERT_NE(renamed, nullptr);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(files.close(renamed), 0);
  EXPECT_EQ(files.rename("A.$00", "A.ICN"), 0);
  EXPECT_EQ(files.remove("OLD"), 0);
  // Ends the run as if it were cut short: streams are closed first, then created files still under
  // their first name are dropped. A.$00 counts as finished because it was renamed, while B.$00
  // goes. The removal of OLD is not undone.
  files.close_all();
  files.discard_created();
  EXPECT_EQ(drive.names(), (Names{"A.ICN"}));
}

TEST(MemoryDrive, AStreamKeepsItsFileWhenTheNameGoes) {
  MemoryDrive drive(Files{{"F", "abc"}});
  DosFiles files;
  files.use_drive(&drive);
  DosFile* f = files.open("F", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(drive.open_streams(), 1u);
  EXPECT_EQ(files.remove("F"), 0);
  char bytes[4] = {};
  // Four bytes are asked for and three exist. The last element of the array keeps its zero and so
  // ends the string for the comparison below.
  EXPECT_EQ(files.read(bytes, 1, 4, f), 3u);
  EXPECT_STREQ(bytes, "abc");
  EXPECT_EQ(files.close(f), 0);
  EXPECT_EQ(drive.open_streams(), 0u);
  EXPECT_TRUE(drive.names().empty());
}

TEST(MemoryDrive, FaultsMakeWritesShortAndOpensClosesAndRenamesFail) {
  MemoryDrive drive;
  DosFiles files;
  files.use_drive(&drive);
  drive.faults().write_budget = 5;
  DosFile* f = files.open("A.ICN", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(files.write("abcd", 1, 4, f), 4u);
  // The budget is counted in bytes over all writes: abcd takes 4 of the 5, so only the e still
  // fits. The result counts whole items, and one item of 4 bytes is incomplete, hence 0, although
  // the e does reach the file.
  EXPECT_EQ(files.write("efgh", 4, 1, f), 0u) << "one byte fits, the item does not";
  EXPECT_TRUE(f->error);
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::write, "A.ICN", ENOSPC}));
  // The close succeeds even after a short write, so only the count, the error flag and the
  // recorded failure tell of the lost bytes.
  EXPECT_EQ(files.close(f), 0);
  files.finish_created();  // as the end of a run does
  EXPECT_EQ(*drive.file("A.ICN"), "abcde");

  // Clears the used-up write budget, so that the next failure can come from the close alone.
  drive.faults() = {};
  drive.faults().fail_close = true;
  f = files.open("B.ICN", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(files.close(f), -1);
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::close, "B.ICN", EIO}));
  drive.faults().fail_rename = true;
  EXPECT_EQ(files.rename("B.ICN", "C.ICN"), -1);
  // A failed rename is recorded under the replace step with the target's name, not the source's.
  // The source keeps its name on the drive.
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::replace, "C.ICN", EIO}));
  EXPECT_EQ(drive.names(), (Names{"A.ICN", "B.ICN"}));
  drive.faults().fail_open_for_write = true;
  EXPECT_EQ(files.open("D.ICN", "wb"), nullptr);
  EXPECT_EQ(files.last_failure(), (FileFailure{FileFailure::Step::create, "D.ICN", EACCES}));
  DosFile* back = files.open("B.ICN", "rb");
  ASSERT_NE(back, nullptr) << "reading is not affected";
  EXPECT_EQ(files.close(back), 0) << "nor is closing what was only read";
}

}  // namespace
}  // namespace pc
