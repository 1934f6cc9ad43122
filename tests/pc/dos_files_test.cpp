/*
 * Exercises DosFiles, which lets a program open, write, rename and remove host files by DOS names.
 * A name is first matched to the disk without regard to case, and the operation then acts on the
 * file found. Two kinds of file are not on the disk under their names: new ones opened with `x`,
 * which appear there when they are renamed, and served ones, which stay in memory. After a call
 * fails, last_failure() tells the step, the path and the errno value, and several tests compare
 * all three.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pc/machine.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// Gives each test a DosFiles and a folder of its own, empty but for the subfolder Art. The process
// id and the test name in the folder's name keep runs at the same time apart.
class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("glyphcut-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left its folder behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Art");
  }
  void TearDown() override { fs::remove_all(dir_); }

  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static void write_file(const std::string& p, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call looks at it.
    std::ofstream(p, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as empty, so the callers compare with text that is not.
  static std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
  DosFiles files_;
};

TEST_F(DosFilesTest, NamesThatDoNotExistAsWrittenAreFoundWithoutRegardToCase) {
  write_file(path("Art/rose.pcx"), "x");
  EXPECT_EQ(files_.resolve(path("ART/ROSE.PCX").c_str()), path("Art/rose.pcx"));
  EXPECT_EQ(files_.resolve(path("art/Rose.Pcx").c_str()), path("Art/rose.pcx"));
  EXPECT_EQ(files_.resolve(path("Art/LILY.PCX").c_str()), path("Art/LILY.PCX"))
      << "nothing to match";
  DosFile* f = files_.open(path("ART/ROSE.PCX").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(files_.get(f), 'x');
  EXPECT_EQ(files_.get(f), -1);
  EXPECT_EQ(files_.get(f), -1) << "the end of the file answers again and again";
  EXPECT_EQ(files_.close(f), 0);
}

TEST_F(DosFilesTest, AnExactNameWinsAndSeveralFoldedMatchesPickTheFirstByName) {
  // The two names differ only in case, so the test needs a host file system that tells them apart.
  write_file(path("ROSE.PCX"), "upper");
  write_file(path("rose.pcx"), "lower");
  EXPECT_EQ(files_.resolve(path("rose.pcx").c_str()), path("rose.pcx"));
  // Upper case sorts first, R being 0x52 and r 0x72.
  EXPECT_EQ(files_.resolve(path("Rose.pcx").c_str()), path("ROSE.PCX"));
}

TEST_F(DosFilesTest, WritingToAFoldedNameReplacesThatFile) {
  write_file(path("rose.icn"), "old");
  DosFile* f = files_.open(path("ROSE.ICN").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(files_.write("new", 1, 3, f), 3u);
  EXPECT_EQ(files_.close(f), 0);
  EXPECT_EQ(read_file(path("rose.icn")), "new");
  EXPECT_FALSE(fs::exists(path("ROSE.ICN")));
}

TEST_F(DosFilesTest, FoldersAndMissingFilesDoNotOpen) {
  // On Linux a plain fopen of a folder for reading succeeds and only the read fails, so the
  // refusal has to be made at the open.
  EXPECT_EQ(files_.open(path("Art").c_str(), "rb"), nullptr);
  EXPECT_EQ(files_.open(path("none.pcx").c_str(), "rb"), nullptr);
  EXPECT_EQ(files_.open(path("x").c_str(), "q"), nullptr);
  EXPECT_EQ(files_.open("", "rb"), nullptr);
}

TEST_F(DosFilesTest, ANewFileKeepsANameOfItsOwnUntilItIsPutInPlace) {
  // A file of that name left by a killed run is in the way of nothing but itself.
  write_file(path("ROSE.$01"), "stale");
  DosFile* f = files_.open(path("ROSE.$00").c_str(), "wbx");
  ASSERT_NE(f, nullptr);
  // The first stream is still open and its file is not on the disk, so `x` has to count the names
  // held back as well.
  EXPECT_EQ(files_.open(path("ROSE.$00").c_str(), "wbx"), nullptr) << "x: a new file only";
  EXPECT_EQ(files_.write("new", 1, 3, f), 3u);
  EXPECT_EQ(files_.close(f), 0);
  EXPECT_FALSE(fs::exists(path("ROSE.$00"))) << "no file of that name on the host";
  DosFile* back = files_.open(path("rose.$00").c_str(), "rb");
  ASSERT_NE(back, nullptr) << "but the program finds it";
  EXPECT_EQ(files_.get(back), 'n');
  EXPECT_EQ(files_.close(back), 0);
  // The rename is what brings the contents to the disk, under the final name.
  EXPECT_EQ(files_.rename(path("ROSE.$00").c_str(), path("ROSE.ICN").c_str()), 0);
  EXPECT_EQ(read_file(path("ROSE.ICN")), "new");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  // A directory is listed in no certain order. The whole list is compared so that a working name
  // left behind would show.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Art", "ROSE.$01", "ROSE.ICN"}));
}

// A picture converted in memory reads under its name as a file of the disk would, found
// without regard to case, and nothing can write, remove or rename it, nor reach the disk there.
TEST_F(DosFilesTest, AServedFileReadsFromMemoryAndIsNeverWritten) {
  // The length is given because the text holds a zero byte, at which a plain C string would end
  // after two.
  files_.serve(path("Art/ROSE.PCX"), std::make_shared<const std::string>("pc\0x", 4));
  EXPECT_FALSE(fs::exists(path("Art/ROSE.PCX")));
  EXPECT_EQ(files_.resolve(path("art/rose.pcx").c_str()), path("Art/ROSE.PCX"));
  DosFile* f = files_.open(path("ART/Rose.PCX").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char bytes[8] = {};
  EXPECT_EQ(files_.read(bytes, 1, sizeof bytes, f), 4u);
  EXPECT_EQ(std::string(bytes, 4), std::string("pc\0x", 4));
  EXPECT_TRUE(f->eof);
  EXPECT_EQ(files_.close(f), 0);

  for (const char* mode : {"wb", "ab", "r+b"}) {
    EXPECT_EQ(files_.open(path("Art/ROSE.PCX").c_str(), mode), nullptr) << mode;
    // Even `r+b`, which makes no file, is reported as the create step, with the errno value for a
    // read-only file system.
    EXPECT_EQ(files_.last_failure(),
              (FileFailure{FileFailure::Step::create, path("Art/ROSE.PCX"), EROFS}));
  }
  EXPECT_EQ(files_.remove(path("Art/ROSE.PCX").c_str()), -1);
  write_file(path("new.tmp"), "fresh");
  // The target is spelled in another case, so the served name has to be matched by folding before
  // the disk is touched.
  EXPECT_EQ(files_.rename(path("new.tmp").c_str(), path("Art/rose.pcx").c_str()), -1);
  EXPECT_EQ(files_.rename(path("Art/ROSE.PCX").c_str(), path("Art/LILY.PCX").c_str()), -1);
  EXPECT_EQ(read_file(path("new.tmp")), "fresh");
  EXPECT_FALSE(fs::exists(path("Art/ROSE.PCX")));
  EXPECT_FALSE(fs::exists(path("Art/LILY.PCX")));
  DosFile* again = files_.open(path("Art/ROSE.PCX").c_str(), "rb");
  ASSERT_NE(again, nullptr) << "still served";
  EXPECT_EQ(files_.get(again), 'p');
  EXPECT_EQ(files_.close(again), 0);
}

TEST_F(DosFilesTest, RenameReplacesAnExistingFile) {
  write_file(path("new.tmp"), "fresh");
  write_file(path("ROSE.ICN"), "stale");
  EXPECT_EQ(files_.rename(path("new.tmp").c_str(), path("rose.icn").c_str()), 0);
  // The file keeps the spelling it had on the disk, not the one given to rename.
  EXPECT_EQ(read_file(path("ROSE.ICN")), "fresh");
  EXPECT_FALSE(fs::exists(path("new.tmp")));
  EXPECT_EQ(files_.remove(path("rose.ICN").c_str()), 0);
  EXPECT_FALSE(fs::exists(path("ROSE.ICN")));
}

TEST_F(DosFilesTest, ReplacingKeepsWhatTheOldFileWas) {
  // A private icon stays private.
  write_file(path("new.tmp"), "fresh");
  write_file(path("ROSE.ICN"), "stale");
  // new.tmp gets the default permissions, so a bare rename would pass those on to the icon. The
  // old file's bits have to be carried over.
  fs::permissions(path("ROSE.ICN"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(files_.rename(path("new.tmp").c_str(), path("ROSE.ICN").c_str()), 0);
  EXPECT_EQ(fs::status(path("ROSE.ICN")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A link stays a link, and what it names gets the new contents; so does a dangling one.
  for (const char* target : {"Art/real.icn", "Art/missing.icn"}) {
    SCOPED_TRACE(target);
    // The second target is not written, which leaves its link dangling.
    if (std::string(target) == "Art/real.icn") write_file(path(target), "stale");
    // Removes the link of the round before and not what it names; on the first round there is
    // none, which is no error.
    fs::remove(path("LINK.ICN"));
    fs::create_symlink(fs::path(target), path("LINK.ICN"));
    write_file(path("new.tmp"), "fresh");
    ASSERT_EQ(files_.rename(path("new.tmp").c_str(), path("link.icn").c_str()), 0);
    EXPECT_TRUE(fs::is_symlink(path("LINK.ICN")));
    EXPECT_EQ(read_file(path(target)), "fresh");
  }

  // A folder is not replaced.
  write_file(path("new.tmp"), "fresh");
  EXPECT_EQ(files_.rename(path("new.tmp").c_str(), path("Art").c_str()), -1);
  EXPECT_EQ(files_.last_failure(), (FileFailure{FileFailure::Step::replace, path("Art"), EISDIR}));
  EXPECT_TRUE(fs::is_directory(path("Art")));
}

TEST_F(DosFilesTest, AFileThatTheUserMayNotWriteIsNotReplaced) {
  // Permission bits bind only those who are not root: the check runs as nobody.
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  write_file(path("ROSE.ICN"), "stale");
  fs::permissions(path("ROSE.ICN"), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
  // Owning the folder, nobody could replace the file by a bare rename, which asks only for rights
  // on the folder. The refusal must therefore come from the file's own bits. Only root may give a
  // folder away, so the test has to run as root.
  ASSERT_EQ(::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, since setgid is no longer permitted once the user is not root.
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(10);
    write_file(path("new.tmp"), "fresh");
    DosFiles files;
    // A failed expectation in the child would not reach the parent, so each step has an exit code
    // of its own. _exit also keeps the child from running TearDown on the shared folder.
    if (files.rename(path("new.tmp").c_str(), path("ROSE.ICN").c_str()) != -1) ::_exit(11);
    if (files.last_failure() != FileFailure{FileFailure::Step::replace, path("ROSE.ICN"), EACCES})
      ::_exit(12);
    ::_exit(0);
  }
  // -1 does not read as a normal exit, so a wait that fails also fails the test.
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(read_file(path("ROSE.ICN")), "stale");
}

TEST_F(DosFilesTest, AFailureSaysWhichStepFailedOnWhichFileAndWhy) {
  struct Case {
    const char* what;
    std::function<void(DosFiles&, const std::string& dir)> act;
    FileFailure::Step step;
    const char* file;
    int error;
  };
  const Case cases[] = {
      {"a missing picture",
       [](DosFiles& f, const std::string& d) { f.open((d + "/none.pcx").c_str(), "rb"); },
       FileFailure::Step::open, "none.pcx", ENOENT},
      {"a folder", [](DosFiles& f, const std::string& d) { f.open((d + "/Art").c_str(), "rb"); },
       FileFailure::Step::open, "Art", EISDIR},
      {"a missing folder",
       [](DosFiles& f, const std::string& d) { f.open((d + "/no/x.icn").c_str(), "wbx"); },
       FileFailure::Step::create, "no/x.icn", ENOENT},
  };
  for (const Case& c : cases) {
    // A new DosFiles for each case, so no failure is carried over from the one before.
    DosFiles files;
    c.act(files, dir_.string());
    EXPECT_EQ(files.last_failure(), (FileFailure{c.step, path(c.file), c.error})) << c.what;
  }
}

TEST_F(DosFilesTest, Cp437NamesAreSpelledInUtf8OnTheHost) {
  write_file(path("Art/caf\xC3\xA9.pcx"), "x");
  files_.set_name_bytes(NameBytes::cp437);
  // 0x82 is é in code page 437 and C3 A9 is the same letter in UTF-8. The name is converted first,
  // and the rest of it is then matched without regard to case.
  EXPECT_EQ(files_.resolve(path("ART/CAF\x82.PCX").c_str()), path("Art/caf\xC3\xA9.pcx"));
  EXPECT_EQ(files_.host_name("\x82t\x82"), "\xC3\xA9t\xC3\xA9");
  files_.set_name_bytes(NameBytes::host);
  EXPECT_EQ(files_.host_name("\xC3\xA9"), "\xC3\xA9") << "host bytes pass as they are";
}

TEST_F(DosFilesTest, ClosingAStreamTwiceIsABug) {
  write_file(path("x"), "");
  DosFile* f = files_.open(path("x").c_str(), "rb");
  EXPECT_EQ(files_.close(f), 0);
  // Failures of the host come back as return values, but misuse by the caller throws.
  EXPECT_THROW(files_.close(f), std::logic_error);
}

}  // namespace
}  // namespace pc
