/*
 * Checks how a typed picture name is turned into the names used on the host and in the emulated
 * program. The first test covers the conversion from UTF-8 to code page 437 alone; the second runs
 * program_name on real files in a temporary directory, where that conversion shows in the bytes.
 */
#include "core/names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pc/cp437.h"
#include "tool/pcx_fixture.h"

namespace core {
namespace {

TEST(Names, Utf8BecomesCodePage437WhereEveryLetterHasAPlace) {
  // An empty optional means the whole text is refused: one bad letter is not replaced or skipped.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"ROSE", "ROSE"},
      {"caf\xC3\xA9", "caf\x82"},        // é
      {"\xC3\x9F\xC3\xB1", "\xE1\xA4"},  // ßñ
      {"\xE2\x96\x91", "\xB0"},          // a shade block
      {"\xE4\xB8\xAD", std::nullopt},    // a letter that code page 437 lacks
      {"caf\xE9", std::nullopt},         // Latin-1, not UTF-8
      {"\xC3", std::nullopt},            // cut short
      {"\xC0\xAF", std::nullopt},        // an overlong '/'
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(pc::utf8_to_cp437(text), expected) << text;
}

TEST(Names, ThePictureFoundUnderAnotherCaseGivesTheProgramItsSpelling) {
  fixture::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Art");
  dir.write("Art/MOON.pcx", {10});
  dir.write("rose.PCX", {10});
  dir.write("caf\xC3\xA9.PCX", {10});
  struct Case {
    std::string typed;
    std::string host;
    std::string bytes;
    std::string icon;
  };
  const std::string d = dir.path().string() + "/";
  // The extension typed is dropped, and directory and file each take the spelling found on disk.
  // Only bytes is in code page 437; host and icon stay UTF-8.
  const Case cases[] = {
      {d + "art/moon", d + "Art/MOON", d + "Art/MOON", d + "Art/MOON.ICN"},
      {d + "ART/Moon.bmp", d + "Art/MOON", d + "Art/MOON", d + "Art/MOON.ICN"},
      {d + "rose", d + "rose", d + "rose", d + "rose.ICN"},  // found as typed
      {d + "lily", d + "lily", d + "lily", d + "lily.ICN"},  // not there: as typed
      {d + "CAF\xC3\xA9", d + "caf\xC3\xA9", d + "caf\x82", d + "caf\xC3\xA9.ICN"},
  };
  for (const Case& c : cases) {
    // New for each case, so nothing kept from one name can affect the next.
    pc::DosFiles files;
    const ProgramName name = program_name(c.typed, files);
    EXPECT_EQ(name.host, c.host) << c.typed;
    EXPECT_EQ(name.bytes, c.bytes) << c.typed;
    EXPECT_EQ(name.icon, c.icon) << c.typed;
  }
}

}  // namespace
}  // namespace core
