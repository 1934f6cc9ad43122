// Icons as source code, proven by the compilers that will read it: the C compiled with gcc
// (as C89) and g++, the assembler assembled with nasm, and the Pascal read back here and
// compiled with fpc. Each holds exactly the bytes of the icons, masks and sprites that the same
// boxes give as files, for pictures of the samples, of the shared
// corpus (linked to, never copied) and of our own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "tool/pcx_fixture.h"

// A namespace of its own: the folder's files are compiled four to a unit.
namespace host::source_test {
namespace {

namespace fs = std::filesystem;
using testing::run_command;
using testing::run_glyphcut;
using testing::slurp;

void put_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool on_path(const std::string& program) {
  return run_command({"sh", "-c", "command -v " + program}).status == 0;
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// An array as the programs below print it: its name, the icon's width and height, its size,
// and its bytes in hex.
struct Array {
  std::string name;
  std::string icon;  // whose constants it has: NAME_MASK has NAME's
  std::string bytes;
};
std::string listing(const std::vector<Array>& arrays) {
  std::string text;
  for (const Array& a : arrays) {
    const auto byte = [&a](std::size_t i) { return static_cast<unsigned char>(a.bytes[i]); };
    text += a.name + " " + std::to_string((byte(0) | byte(1) << 8) + 1) + " " +
            std::to_string((byte(2) | byte(3) << 8) + 1) + " " + std::to_string(a.bytes.size()) +
            "\n" + hex(a.bytes) + "\n";
  }
  return text;
}

// What a C program that includes `header` prints of `arrays`, compiled as C89 by gcc and as
// C++ by g++, warnings as errors; or why it did not build.
std::string c_listing(const fs::path& dir, const std::string& header,
                      const std::vector<Array>& arrays, const std::string& compiler) {
  std::string program = "#include <stdio.h>\n#include \"" + header + "\"\n" +
                        "static void show(const char *name, const unsigned char *bytes, "
                        "unsigned long size, int w, int h, unsigned long imagesize) {\n"
                        "  unsigned long i;\n"
                        "  printf(\"%s %d %d %lu\\n\", name, w, h, size == imagesize ? size : 0);\n"
                        "  for (i = 0; i < size; ++i) printf(\"%02X\", bytes[i]);\n"
                        "  printf(\"\\n\");\n}\n"
                        "int main(void) {\n";
  for (const auto& [a, icon, bytes] : arrays) {
    program += "  show(\"" + a + "\", " + a + ", (unsigned long)sizeof " + a + ", " + icon +
               "_WIDTH, " + icon + "_HEIGHT, " + icon + "_SIZE);\n";
  }
  program += "  return 0;\n}\n";
  put_text(dir / "show.c", program);
  const bool as_c = compiler == "gcc";
  std::vector<std::string> command = {compiler, "-Wall", "-Wextra", "-Werror"};
  if (as_c) {
    command.insert(command.end(), {"-std=c89", "-pedantic-errors", "-x", "c"});
  } else {
    command.insert(command.end(), {"-x", "c++"});
  }
  command.insert(command.end(), {"show.c", "-o", "show"});
  const auto built = run_command(command, dir);
  if (built.status != 0) return compiler + " failed: " + built.err;
  return run_command({"./show"}, dir).out;
}

// The bytes that nasm makes of `source`, followed by each icon's width, height, size and
// the label's offset as double words; or why not.
std::string nasm_bytes(const fs::path& dir, const std::string& source,
                       const std::vector<Array>& arrays) {
  std::string wrapper = "%include \"" + source + "\"\n";
  for (const auto& [a, icon, bytes] : arrays) {
    if (a == icon) {
      wrapper += "dd " + icon + "_WIDTH, " + icon + "_HEIGHT, " + icon + "_SIZE, " + icon + "\n";
    }
  }
  put_text(dir / "wrapper.asm", wrapper);
  const auto alone = run_command({"nasm", "-w+all", "-f", "bin", source, "-o", "alone.bin"}, dir);
  if (alone.status != 0 || !alone.err.empty()) return "nasm failed: " + alone.err;
  const auto wrapped = run_command({"nasm", "-f", "bin", "wrapper.asm", "-o", "wrapped.bin"}, dir);
  if (wrapped.status != 0) return "nasm failed: " + wrapped.err;
  return slurp(dir / "alone.bin") + "|" + slurp(dir / "wrapped.bin");
}

std::string nasm_expected(const std::vector<Array>& arrays) {
  std::string data;
  std::vector<std::size_t> offsets;
  for (const Array& a : arrays) {
    if (a.icon == a.name) offsets.push_back(data.size());
    data += a.bytes;
  }
  std::string constants;
  const auto dword = [&constants](std::size_t value) {
    for (int i = 0; i < 4; ++i) constants.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  };
  std::size_t n = 0;
  for (const Array& a : arrays) {
    if (a.icon != a.name) continue;
    const auto byte = [&a](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(a.bytes[i]));
    };
    dword((byte(0) | byte(1) << 8) + 1);
    dword((byte(2) | byte(3) << 8) + 1);
    dword(a.bytes.size());
    dword(offsets[n++]);
  }
  return data + "|" + data + constants;
}

// The Pascal read back: each typed constant's bytes, and its icon's constants.
std::string pascal_listing(const std::string& text, const std::vector<Array>& arrays) {
  std::map<std::string, std::string> icon_of;
  for (const Array& a : arrays) icon_of[a.name] = a.icon;
  std::map<std::string, int> constants;
  const std::regex constant(R"(^  (\w+) += (\d+);$)");
  const std::regex array(R"(^  (\w+): array\[0\.\.(\d+)\] of Byte = \($)");
  std::string result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, constant)) {
      constants[m[1]] = std::stoi(m[2]);
    } else if (std::regex_match(line, m, array)) {
      const std::string name = m[1];
      const std::string icon = icon_of[name];
      const int last = std::stoi(m[2]);
      std::string bytes;
      while (std::getline(in, line)) {
        for (std::size_t at = 0; (at = line.find('$', at)) != std::string::npos; at += 3) {
          bytes.push_back(static_cast<char>(std::stoi(line.substr(at + 1, 2), nullptr, 16)));
        }
        if (line.ends_with(");")) break;
      }
      const int size = constants[icon + "_SIZE"];
      result +=
          name + " " + std::to_string(constants[icon + "_WIDTH"]) + " " +
          std::to_string(constants[icon + "_HEIGHT"]) + " " +
          std::to_string(size == last + 1 && size == static_cast<int>(bytes.size()) ? size : 0) +
          "\n" + hex(bytes) + "\n";
    }
  }
  return result;
}

// What a Pascal program that includes `source` prints, built by fpc in Turbo Pascal's mode.
std::string fpc_listing(const fs::path& dir, const std::string& source,
                        const std::vector<Array>& arrays) {
  // The size is compared through a variable, which the compiler does not fold.
  // Under a plain name: fpc reads no braces in an include file's name.
  fs::copy_file(dir / source, dir / "included.pas", fs::copy_options::overwrite_existing);
  std::string program = "program show;\n{$I included.pas}\nvar i, size: LongInt;\nbegin\n";
  for (const auto& [a, icon, bytes] : arrays) {
    program += "  Write('" + a + " ', " + icon + "_WIDTH, ' ', " + icon + "_HEIGHT, ' ');\n" +
               "  size := " + icon + "_SIZE;\n  if SizeOf(" + a +
               ") = size then WriteLn(size) else WriteLn(0);\n" + "  for i := 0 to SizeOf(" + a +
               ") - 1 do Write(HexStr(" + a + "[i], 2));\n  WriteLn;\n";
  }
  program += "end.\n";
  put_text(dir / "show.pas", program);
  const auto built = run_command({"fpc", "-Mtp", "-v0", "-Sew", "show.pas"}, dir);
  if (built.status != 0) return "fpc failed: " + built.out + built.err;
  return run_command({"./show"}, dir).out;
}

// Checks the source file `source` in `dir` against `arrays` (in their order) in the language
// its name calls for.
void expect_source_holds(const fs::path& dir, const std::string& source,
                         const std::vector<Array>& arrays) {
  const std::string expected = listing(arrays);
  if (source.ends_with(".h")) {
    for (const char* compiler : {"gcc", "g++"}) {
      EXPECT_EQ(c_listing(dir, source, arrays, compiler), expected) << compiler;
    }
  } else if (source.ends_with(".asm")) {
    EXPECT_EQ(nasm_bytes(dir, source, arrays), nasm_expected(arrays));
  } else {
    EXPECT_EQ(pascal_listing(slurp(dir / source), arrays), expected);
    EXPECT_EQ(fpc_listing(dir, source, arrays), expected);
  }
}

fs::path samples_dir() { return fs::path(__FILE__).parent_path() / ".." / ".." / "samples"; }
fs::path corpus_dir() { return fs::path(GLYPHCUT_SHARED_DIR) / "corpus" / "pcx"; }

// A picture whose pixel (x, y) has colour (x / 3 + y) % 16.
fixture::Bytes stripes() {
  std::vector<std::vector<int>> pixels(350, std::vector<int>(640));
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = (x / 3 + y) % 16;
    }
  }
  return fixture::planar_picture(pixels);
}

TEST(Source, TheSourceOfEachLanguageHoldsTheBytesOfTheIconsMasksAndSprites) {
  ASSERT_TRUE(on_path("nasm")) << "nasm assembles the assembler: apt-get install nasm";
  ASSERT_TRUE(on_path("fpc")) << "fpc builds the Pascal: apt-get install fp-compiler";
  struct Case {
    const char* what;
    fs::path picture;  // linked to as PIC.PCX; empty: our own stripes
    std::vector<std::pair<std::string, std::string>> boxes;
    int k;  // -1: no mask
  };
  const Case cases[] = {
      {"the sample rose",
       samples_dir() / "ROSE.PCX",
       {{"PETAL", "200,100,263,163"}, {"STEM", "301,200,309,260"}, {"DOT", "320,175,320,175"}},
       0},
      {"the sample moon, one plane",
       samples_dir() / "MOON.PCX",
       {{"MOON", "250,50,389,149"}, {"EDGE", "0,0,12,199"}},
       15},
      {"a 16-colour picture of the corpus",
       corpus_dir() / "twelvemonkeys-rose.pcx",
       {{"A", "0,0,31,31"}, {"B", "17,9,40,30"}},
       3},
      {"a monochrome picture of the corpus",
       corpus_dir() / "pcxcrate-CGA_BW.pcx",
       {{"MONO", "100,50,170,90"}},
       -1},
      {"stripes of our own, widths 1 to 640",
       {},
       {{"ONE", "5,7,5,7"},
        {"SEVEN", "3,3,9,20"},
        {"EIGHT", "16,0,23,9"},
        {"NINE", "13,5,21,9"},
        {"THIRTEEN", "300,200,288,150"},
        {"WIDE", "0,0,639,100"}},
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    if (c.picture.empty()) {
      dir.write("PIC.PCX", stripes());
    } else {
      fs::create_symlink(fs::absolute(c.picture), dir.path() / "PIC.PCX");
    }
    std::string sheet;
    std::vector<std::string> icons;
    for (const auto& [icon, box] : c.boxes) {
      sheet += icon + " " + box + "\n";
      icons.push_back(icon);
    }
    put_text(dir.path() / "boxes.txt", sheet);
    std::vector<std::string> mask;
    if (c.k >= 0) mask = {"--mask", std::to_string(c.k)};

    // The files, each proven by the sheet as it writes them.
    std::vector<std::string> as_files = {"--sheet", "boxes.txt", "PIC"};
    as_files.insert(as_files.end(), mask.begin(), mask.end());
    const auto files = run_glyphcut(as_files, dir.path());
    ASSERT_EQ(files.status, 0) << files.err;
    std::vector<Array> arrays;
    for (const std::string& icon : icons) {
      for (const auto& [suffix, extension] :
           {std::pair{"", ".ICN"}, {"_MASK", ".MSK"}, {"_SPRITE", ".SPR"}}) {
        const fs::path file = dir.path() / (icon + extension);
        // A mask where one is asked for, and a sprite where K is not 0: no more.
        const bool wanted = extension == std::string(".ICN") ||
                            (extension == std::string(".MSK") ? c.k >= 0 : c.k > 0);
        ASSERT_EQ(fs::exists(file), wanted) << file;
        if (!wanted) continue;
        arrays.push_back({icon + suffix, icon, slurp(file)});
        fs::remove(file);
      }
    }

    for (const char* source : {"icons.h", "icons.asm", "icons.pas"}) {
      SCOPED_TRACE(source);
      std::vector<std::string> args = {"--sheet", "boxes.txt", "PIC", "--to-source", source};
      args.insert(args.end(), mask.begin(), mask.end());
      const auto made = run_glyphcut(args, dir.path());
      ASSERT_EQ(made.status, 0) << made.err;
      expect_source_holds(dir.path(), source, arrays);
      // The source instead of the files: nothing beside the picture.
      EXPECT_FALSE(fs::exists(dir.path() / (icons.front() + ".ICN")));
    }

    // One icon from its file, with no mask.
    const std::string first = icons.front();
    dir.write(first + ".ICN",
              fixture::Bytes(arrays.front().bytes.begin(), arrays.front().bytes.end()));
    for (const char* source : {"one.h", "one.asm", "one.pas"}) {
      const auto made = run_glyphcut({"--to-source", first + ".ICN", source}, dir.path());
      ASSERT_EQ(made.status, 0) << made.err;
      expect_source_holds(dir.path(), source, {arrays.front()});
    }
  }
}

// Names that each language reads as its own words, that clash with one another once made
// identifiers, and file names with what would end a comment: every language still builds,
// and the arrays hold the bytes.
TEST(Source, NamesAreMadeIdentifiersThatEveryLanguageTakes) {
  fixture::TempDir dir;
  dir.write("PIC.PCX", stripes());
  const std::vector<std::string> names = {"end",  "mov", "db",  "ax",  "red",    "null",
                                          "byte", "1up", "a-b", "A_B", "A_MASK", "A"};
  std::string sheet;
  int x = 0;
  for (const std::string& name : names) {
    sheet += name + " " + std::to_string(x) + ",10," + std::to_string(x + 4 + x % 11) + ",12\n";
    x += 17;
  }
  put_text(dir.path() / "boxes.txt", sheet);
  ASSERT_EQ(run_glyphcut({"--sheet", "boxes.txt", "PIC", "--mask", "4"}, dir.path()).status, 0);
  struct Language {
    const char* source;
    std::vector<std::string> identifiers;
  };
  const Language languages[] = {
      {"n}a{m*e.h",
       {"END", "MOV", "DB", "AX", "RED_ICON", "NULL_ICON", "BYTE", "ICON_1UP", "A_B", "A_B_2",
        "A_MASK", "A_2"}},
      {"n}a{m*e.asm",
       {"END_ICON", "MOV_ICON", "DB_ICON", "AX_ICON", "RED_ICON", "NULL", "BYTE_ICON", "ICON_1UP",
        "A_B", "A_B_2", "A_MASK", "A_2"}},
      {"n}a{m*e.pas",
       {"END_ICON", "MOV", "DB", "AX", "RED_ICON", "NULL", "BYTE_ICON", "ICON_1UP", "A_B", "A_B_2",
        "A_MASK", "A_2"}},
  };
  for (const Language& language : languages) {
    SCOPED_TRACE(language.source);
    const auto made = run_glyphcut(
        {"--sheet", "boxes.txt", "PIC", "--to-source", language.source, "--mask", "4"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    std::string listed;
    for (const std::string& id : language.identifiers) listed += " " + id;
    EXPECT_NE(made.err.find(":" + listed + "\n"), std::string::npos) << made.err;
    std::vector<Array> arrays;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& id = language.identifiers[i];
      arrays.push_back({id, id, slurp(dir.path() / (names[i] + ".ICN"))});
      arrays.push_back({id + "_MASK", id, slurp(dir.path() / (names[i] + ".MSK"))});
      arrays.push_back({id + "_SPRITE", id, slurp(dir.path() / (names[i] + ".SPR"))});
    }
    expect_source_holds(dir.path(), language.source, arrays);
  }
}

// A cut with --mask K saves the icon as a cut without it does (the program's own file), and
// beside it the mask and the sprite that a sheet makes of the same box; with K = 0 no sprite.
TEST(Mask, ACutWritesTheMaskAndSpriteBesideTheIconItCut) {
  fixture::TempDir dir;
  dir.write("PIC.PCX", stripes());
  const std::string box = "13,5,33,9";  // colours 9 to 15 and 0 to 4
  put_text(dir.path() / "boxes.txt", "SHEET " + box + "\n");
  ASSERT_EQ(run_glyphcut({"--headless", "--select", box, "PIC"}, dir.path()).status, 0);
  const std::string plain = slurp(dir.path() / "PIC.ICN");
  for (const int k : {0, 11, 15}) {
    SCOPED_TRACE(k);
    for (const char* file : {"PIC.ICN", "PIC.MSK", "PIC.SPR"}) fs::remove(dir.path() / file);
    const std::string colour = std::to_string(k);
    const auto cut =
        run_glyphcut({"--headless", "--select", box, "--mask", colour, "PIC"}, dir.path());
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(cut.err.find("wrote the mask 'PIC.MSK'" +
                           std::string(k == 0 ? "" : " and the sprite 'PIC.SPR'") +
                           ", for colour " + colour + " transparent\n"),
              std::string::npos)
        << cut.err;
    const auto sheet = run_glyphcut({"--sheet", "boxes.txt", "PIC", "--mask", colour}, dir.path());
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(slurp(dir.path() / "PIC.ICN"), plain);
    const std::string mask = slurp(dir.path() / "PIC.MSK");
    EXPECT_EQ(mask, slurp(dir.path() / "SHEET.MSK"));
    EXPECT_LT(mask.find_first_not_of('\0', 4), mask.size() - 2) << "K is in the box";
    EXPECT_EQ(fs::exists(dir.path() / "PIC.SPR"), k != 0);
    EXPECT_EQ(fs::exists(dir.path() / "SHEET.SPR"), k != 0);
    if (k != 0) {
      EXPECT_EQ(slurp(dir.path() / "PIC.SPR"), slurp(dir.path() / "SHEET.SPR"));
    }
  }
}

}  // namespace
}  // namespace host::source_test
