// How icons are named in source code, and which language a file's name calls for. That the
// text compiles and holds the bytes is proven with the compilers themselves (host tests).
#include "core/icon_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

std::vector<std::string> identifiers_of(SourceLanguage language,
                                        const std::vector<std::string>& names,
                                        const std::string& file_name = "ICONS.H") {
  const IconSource source({language, file_name, "a test", std::nullopt}, names);
  std::vector<std::string> made;
  for (std::size_t i = 0; i < names.size(); ++i) made.push_back(source.identifier(i));
  return made;
}

TEST(IconSource, NamesBecomeIdentifiersThatClashWithNothing) {
  constexpr auto c = SourceLanguage::c, pascal = SourceLanguage::pascal,
                 assembler = SourceLanguage::assembler;
  struct Case {
    SourceLanguage language;
    std::vector<std::string> names;
    std::vector<std::string> identifiers;
  };
  const Case cases[] = {
      {c, {"rose", "Moon2"}, {"ROSE", "MOON2"}},
      {c, {"1up", "", "-a--b-", "ros\xC3\xA9"}, {"ICON_1UP", "ICON", "A_B", "ROS"}},
      // Two names that become one identifier, and names that another's constants take.
      {c, {"a-b", "A_B", "a.b"}, {"A_B", "A_B_2", "A_B_3"}},
      {c, {"A", "A_MASK", "A_SIZE"}, {"A", "A_MASK_2", "A_SIZE_2"}},
      {c, {"A_WIDTH", "A"}, {"A_WIDTH", "A_2"}},
      // The words of each language, and the names that graphics programs have.
      {c, {"end", "null", "red", "ax"}, {"END", "NULL_ICON", "RED_ICON", "AX"}},
      {pascal, {"end", "byte", "red", "ax"}, {"END_ICON", "BYTE_ICON", "RED_ICON", "AX"}},
      {assembler,
       {"end", "mov", "db", "ax", "red", "rose"},
       {"END_ICON", "MOV_ICON", "DB_ICON", "AX_ICON", "RED_ICON", "ROSE"}},
      // At most 24 letters, so that NAME_SPRITE has at most 31.
      {c,
       {"a_very_long_name_for_an_icon_indeed", "a_very_long_name_for_an_icon_too"},
       {"A_VERY_LONG_NAME_FOR_AN", "A_VERY_LONG_NAME_FOR_A_2"}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(identifiers_of(test.language, test.names), test.identifiers)
        << language_name(test.language) << ", " << test.names.front();
  }
  // A header's guard is a name of its own.
  EXPECT_EQ(identifiers_of(c, {"icons_h"}, "icons.h"), std::vector<std::string>{"ICONS_H_2"});
}

TEST(IconSource, TheLanguageComesFromTheFilesName) {
  struct Case {
    const char* path;
    std::optional<SourceLanguage> language;
  };
  const Case cases[] = {
      {"rose.h", SourceLanguage::c},
      {"dir.x/ROSE.C", SourceLanguage::c},
      {"rose.hpp", SourceLanguage::c},
      {"rose", SourceLanguage::c},
      {"rose.txt", SourceLanguage::c},
      {"ROSE.PAS", SourceLanguage::pascal},
      {"rose.pp", SourceLanguage::pascal},
      {"rose.asm", SourceLanguage::assembler},
      {"rose.S", SourceLanguage::assembler},
      {"rose.nasm", SourceLanguage::assembler},
      {"ROSE.INC", std::nullopt},
      {"asm.dir/rose", SourceLanguage::c},
  };
  for (const Case& test : cases) EXPECT_EQ(language_of_file(test.path), test.language) << test.path;
  EXPECT_EQ(language_named("asm"), SourceLanguage::assembler);
  EXPECT_EQ(language_named("pascal"), SourceLanguage::pascal);
  EXPECT_EQ(language_named("c"), SourceLanguage::c);
  EXPECT_EQ(language_named("C"), std::nullopt);
  EXPECT_EQ(language_named("basic"), std::nullopt);
}

}  // namespace
}  // namespace core
