#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pc/machine.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

class DosFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("glyphcut-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Art");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static void write_file(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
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
  write_file(path("ROSE.PCX"), "upper");
  write_file(path("rose.pcx"), "lower");
  EXPECT_EQ(files_.resolve(path("rose.pcx").c_str()), path("rose.pcx"));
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
  EXPECT_EQ(files_.open(path("Art").c_str(), "rb"), nullptr);
  EXPECT_EQ(files_.open(path("none.pcx").c_str(), "rb"), nullptr);
  EXPECT_EQ(files_.open(path("x").c_str(), "q"), nullptr);
  EXPECT_EQ(files_.open("", "rb"), nullptr);
  EXPECT_EQ(files_.opened(), 0u);
}

TEST_F(DosFilesTest, FaultsMakeWritesShortAndClosesAndRenamesFail) {
  files_.faults().write_budget = 5;
  DosFile* f = files_.open(path("a.icn").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(files_.write("abcd", 1, 4, f), 4u);
  EXPECT_EQ(files_.write("efgh", 4, 1, f), 0u) << "one byte fits, the item does not";
  EXPECT_TRUE(f->error);
  EXPECT_EQ(files_.close(f), 0);
  EXPECT_EQ(read_file(path("a.icn")), "abcde");

  files_.faults() = {};
  files_.faults().fail_close = true;
  f = files_.open(path("b.icn").c_str(), "wb");
  EXPECT_EQ(files_.close(f), -1);
  files_.faults().fail_rename = true;
  EXPECT_EQ(files_.rename(path("b.icn").c_str(), path("c.icn").c_str()), -1);
  EXPECT_TRUE(fs::exists(path("b.icn")));
  files_.faults().fail_open_for_write = true;
  EXPECT_EQ(files_.open(path("d.icn").c_str(), "wb"), nullptr);
  EXPECT_NE(files_.open(path("b.icn").c_str(), "rb"), nullptr) << "reading is not affected";
}

TEST_F(DosFilesTest, RenameReplacesAnExistingFile) {
  write_file(path("new.tmp"), "fresh");
  write_file(path("ROSE.ICN"), "stale");
  EXPECT_EQ(files_.rename(path("new.tmp").c_str(), path("rose.icn").c_str()), 0);
  EXPECT_EQ(read_file(path("ROSE.ICN")), "fresh");
  EXPECT_FALSE(fs::exists(path("new.tmp")));
  EXPECT_EQ(files_.remove(path("rose.ICN").c_str()), 0);
  EXPECT_FALSE(fs::exists(path("ROSE.ICN")));
}

TEST_F(DosFilesTest, ClosingAStreamTwiceIsABug) {
  write_file(path("x"), "");
  DosFile* f = files_.open(path("x").c_str(), "rb");
  EXPECT_EQ(files_.close(f), 0);
  EXPECT_THROW(files_.close(f), std::logic_error);
}

}  // namespace
}  // namespace pc
