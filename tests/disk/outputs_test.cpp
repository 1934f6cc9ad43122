// The output transaction on real folders: what it refuses before anything is written, how it
// puts files in place, and that a failure on the way leaves every old file as it was.
#include "disk/outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace disk {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own that starts with exactly two entries, ROSE.PCX and an empty
// icons folder. The entry counts in the tests below are built on those two, so adding something to
// SetUp changes them all.
class OutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("glyphcut-outputs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a run that was killed may bear the same process id and test name, so it is
    // cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "icons");
    put("ROSE.PCX", "picture");
  }
  void TearDown() override { fs::remove_all(dir_); }

  [[nodiscard]] std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& text) const {
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next call looks at it.
    std::ofstream(at(name), std::ios::binary) << text;
  }
  [[nodiscard]] std::string read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Every entry with what it is: a link's target or a file's contents.
  [[nodiscard]] std::map<std::string, std::string> entries() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      const std::string name = e.path().lexically_relative(dir_).string();
      // symlink_status does not follow links, so a dangling link or one to /dev/null is recorded
      // by its target. Only regular files are read below, because opening a FIFO would block.
      if (fs::is_symlink(e.symlink_status())) {
        all[name] = "-> " + fs::read_symlink(e.path()).string();
      } else if (fs::is_regular_file(e.symlink_status())) {
        all[name] = read(name);
      } else {
        all[name] = "?";
      }
    }
    return all;
  }

  fs::path dir_;
};

TEST_F(OutputsTest, TargetsThatWouldLoseAFileAreRefusedBeforeAnythingIsWritten) {
  put("REAL.ICN", "real");
  fs::create_symlink("REAL.ICN", at("A.ICN"));
  fs::create_symlink("REAL.ICN", at("B.ICN"));
  fs::create_symlink("ROSE.PCX", at("ROSE.ICN"));
  fs::create_symlink("/dev/null", at("NULL.ICN"));
  // The folder gone does not exist, so this link cannot be satisfied even by creating its target.
  fs::create_symlink("gone/X.ICN", at("GONE.ICN"));
  fs::create_directory(at("DIR.ICN"));
  struct Case {
    const char* first;   // a target that is accepted, or nothing
    const char* second;  // the target that is refused
    bool for_dos;
    const char* says;
  };
  // Names clash in three ways here: through links (A.ICN and B.ICN both lead to REAL.ICN), through
  // letter case against an existing file (real.icn), and through letter case between two files
  // that do not exist yet (NEW.ICN and new.icn). The picture is protected from rose.pcx even when
  // for_dos is false.
  const Case cases[] = {
      {nullptr, "ROSE.ICN", true, "would replace the picture 'ROSE.PCX'"},
      {nullptr, "rose.pcx", false, "would replace the picture 'ROSE.PCX'"},
      {nullptr, "icons/../ROSE.PCX", false, "would replace the picture"},
      {"A.ICN", "B.ICN", true, "second names the same file as first"},
      {"A.ICN", "real.icn", true, "second names the same file as first"},
      {"NEW.ICN", "new.icn", true, "second names the same file as first"},
      {nullptr, "con.icn", true, "'con.icn' is the name of a device on DOS"},
      {nullptr, "LPT1", true, "'LPT1' is the name of a device on DOS"},
      {nullptr, "NULL.ICN", true, "cannot replace '/dev/null': is not a regular file"},
      {nullptr, "GONE.ICN", true, "gone/X.ICN': no such file or folder"},
      {nullptr, "DIR.ICN", true, "is a folder"},
      {nullptr, "none/X.ICN", true, "no such file or folder"},
  };
  const auto before = entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    // A fresh transaction for each row keeps targets from piling up: A.ICN is accepted as the
    // first target in two rows, and in a shared one the second would clash with the first.
    Outputs outputs;
    outputs.add_input(at("ROSE.PCX"), "the picture 'ROSE.PCX'");
    if (c.first != nullptr) {
      ASSERT_TRUE(std::holds_alternative<std::size_t>(outputs.add(at(c.first), "first", true)));
    }
    const auto refused = outputs.add(at(c.second), "second", c.for_dos);
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_NE(std::get<std::string>(refused).find(c.says), std::string::npos)
        << std::get<std::string>(refused);
  }
  EXPECT_EQ(entries(), before);
  // Not a device for a file of the host's own.
  Outputs outputs;
  // The same stem was refused above as con.icn with for_dos true, so it is the flag that turns the
  // device rule on.
  EXPECT_TRUE(std::holds_alternative<std::size_t>(outputs.add(at("con.png"), "png", false)));
}

TEST_F(OutputsTest, FilesArePutInPlaceTogetherKeepingModesAndLinks) {
  put("OLD.ICN", "old");
  // Under a common umask of 022 a newly made file would be 0644, so 0600 shows whether the old
  // mode was carried over.
  fs::permissions(at("OLD.ICN"), fs::perms::owner_read | fs::perms::owner_write);
  put("icons/real.icn", "old real");
  fs::create_symlink("icons/real.icn", at("LINK.ICN"));
  put("STAR.ICN", "old star");
  Outputs outputs;
  outputs.add_input(at("ROSE.PCX"), "the picture");
  std::vector<std::size_t> targets;
  for (const char* name : {"OLD.ICN", "LINK.ICN", "star.ICN", "NEW.ICN"}) {
    auto added = outputs.add(at(name), name, true);
    // The streamed message is evaluated only when the assertion fails, so std::get does not throw
    // on an accepted target.
    ASSERT_TRUE(std::holds_alternative<std::size_t>(added)) << std::get<std::string>(added);
    targets.push_back(std::get<std::size_t>(added));
  }
  for (std::size_t t : targets) {
    // The label given to add is the typed name, so each file's contents tell which request wrote
    // it: star.ICN yields 'new star.ICN', expected below in STAR.ICN.
    ASSERT_EQ(outputs.write(t, "new " + outputs.what(t)), "");
    EXPECT_EQ(outputs.read_back(t, 100), "new " + outputs.what(t)) << "read through the new file";
    outputs.seal(t);
  }
  EXPECT_EQ(read("OLD.ICN"), "old") << "nothing is replaced before the commit";
  ASSERT_EQ(outputs.commit(), "");
  EXPECT_EQ(entries(), (std::map<std::string, std::string>{
                           {"ROSE.PCX", "picture"},
                           {"OLD.ICN", "new OLD.ICN"},
                           {"LINK.ICN", "-> icons/real.icn"},
                           {"icons", "?"},
                           {"icons/real.icn", "new LINK.ICN"},
                           {"STAR.ICN", "new star.ICN"},
                           {"NEW.ICN", "new NEW.ICN"},
                       }))
      << "the case of an existing name wins, and nothing is left behind";
  // entries() records no permission bits, so the mode needs a check of its own.
  EXPECT_EQ(fs::status(at("OLD.ICN")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(OutputsTest, AFailureWhileFilesArePutInPlacePutsBackWhatWasReplaced) {
  put("A.ICN", "old a");
  Outputs outputs;
  const auto a = std::get<std::size_t>(outputs.add(at("A.ICN"), "line 1", true));
  const auto b = std::get<std::size_t>(outputs.add(at("B.ICN"), "line 2", true));
  ASSERT_EQ(outputs.write(a, "new a"), "");
  ASSERT_EQ(outputs.write(b, "new b"), "");
  // B.ICN did not exist when it was added, so add accepted it. A regular file cannot be renamed
  // over a folder, so commit has to fail here.
  fs::create_directory(at("B.ICN"));  // something takes B's place after the checks
  const std::string why = outputs.commit();
  EXPECT_NE(why.find("line 2: cannot replace '"), std::string::npos) << why;
  EXPECT_NE(why.find("; nothing was replaced"), std::string::npos) << why;
  // The transaction is still alive at this point, so it is the failed commit itself, not the
  // destructor, that has restored A.ICN and removed both new files.
  EXPECT_EQ(entries(),
            (std::map<std::string, std::string>{
                {"ROSE.PCX", "picture"}, {"A.ICN", "old a"}, {"B.ICN", "?"}, {"icons", "?"}}));
}

TEST_F(OutputsTest, NewFilesGoWhenTheRunDoesOrWhenASignalHandlerSaysSo) {
  {
    Outputs outputs;
    const auto a = std::get<std::size_t>(outputs.add(at("A.ICN"), "a"));
    ASSERT_EQ(outputs.write(a, "new a"), "");
    // Three entries are ROSE.PCX, icons and the uncommitted new file; A.ICN itself does not exist
    // yet.
    EXPECT_EQ(entries().size(), 3u) << "the new file is beside its target";
  }
  EXPECT_EQ(entries().size(), 2u) << "and gone with the transaction";

  Outputs outputs;
  const auto a = std::get<std::size_t>(outputs.add(at("A.ICN"), "a"));
  ASSERT_EQ(outputs.write(a, "new a"), "");
  // The call takes no argument, so it finds the pending files through state kept outside the
  // Outputs object. That object is still alive at the count below, so its destructor cannot be
  // what removed the file.
  discard_pending_files();
  EXPECT_EQ(entries().size(), 2u);
}

// Something that puts a FIFO where the icon goes, once the checks are done, neither holds the
// proof, which reads the new file itself, nor gets its FIFO replaced.
TEST_F(OutputsTest, AFifoPutInTheWayAfterTheChecksHoldsNothingAndIsKept) {
  put("ROSE.ICN", "old");
  Outputs outputs;
  const auto t = std::get<std::size_t>(outputs.add(at("ROSE.ICN"), "the icon", true));
  ASSERT_EQ(outputs.write(t, "new"), "");
  // The target has to be a regular file when it is added, or add would refuse it; only then is it
  // swapped for the FIFO.
  fs::remove(at("ROSE.ICN"));
  ASSERT_EQ(::mkfifo(at("ROSE.ICN").c_str(), 0644), 0);
  // Opening a FIFO for reading waits for a writer, and there is none, so a read_back that opened
  // the target would hang the test.
  EXPECT_EQ(outputs.read_back(t, 100), "new");
  // A plain rename would replace a FIFO without complaint, so commit has to look at the target's
  // type again rather than rely on what add saw.
  const std::string why = outputs.commit();
  EXPECT_NE(why.find("cannot replace"), std::string::npos) << why;
  EXPECT_NE(why.find("is not a regular file"), std::string::npos) << why;
  EXPECT_TRUE(fs::is_fifo(at("ROSE.ICN")));
  EXPECT_EQ(entries().size(), 3u) << "no new file left beside it";
}

TEST_F(OutputsTest, AFileWrittenElsewhereIsAdoptedBesideItsTarget) {
  // The link dangles, but its folder exists, so the target is accepted, unlike gone/X.ICN in the
  // first test.
  fs::create_symlink("icons/rose.icn", at("ROSE.ICN"));
  Outputs outputs;
  const auto t = std::get<std::size_t>(outputs.add(at("ROSE.ICN"), "the icon", true));
  EXPECT_EQ(outputs.find(at("rose.icn")), t);
  // The file is created next to the link, while the link's target lies in icons, so adopting it
  // has to bring the contents into another folder.
  auto created = NewFile::create(at("ROSE.$00"));
  NewFile file = std::get<NewFile>(std::move(created));
  // Success is a false value here and for adopt, whereas Outputs::write and commit report it as an
  // empty string.
  ASSERT_FALSE(file.write("icon", "ROSE.$00"));
  ASSERT_FALSE(outputs.adopt(t, file));
  EXPECT_EQ(outputs.read_back(t, 10), "icon");
  ASSERT_EQ(outputs.commit(), "");
  EXPECT_EQ(read("icons/rose.icn"), "icon");
  // A leftover ROSE.$00, or a temporary file in icons, would make this five, since entries() also
  // descends into folders.
  EXPECT_EQ(entries().size(), 4u) << "ROSE.PCX, the link, the folder and the icon";
}

}  // namespace
}  // namespace disk
