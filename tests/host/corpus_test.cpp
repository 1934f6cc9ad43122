// Real PCX files written by other programs, run through glyphcut as a user would. Every file
// of the shared corpus must load with the outcome its header calls for, and wherever netpbm's
// independent reader decodes the same bytes as the loader does, the screen must show what
// netpbm reads, pixel for pixel. netpbm's writer is a second source of real files.
//
// The corpus stays beside the checkout; each test copies one file into a temporary folder.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/icon.h"
#include "process.h"
#include "tool/pcx_fixture.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int kScreenWidth = 640, kScreenHeight = 350;
constexpr Rgb kBlack = {0x00, 0x00, 0x00}, kWhite = {0xFF, 0xFF, 0xFF};

enum class Class { mono, sixteen, none, colours256 };

struct CorpusFile {
  const char* name;
  Class expected;    // 8 bits per pixel: 256 colours; else 4 planes: 16; 1 plane: mono
  bool like_netpbm;  // netpbm reads the pixels of these bytes as the loader does
};

// Test listings name the file rather than dumping the record's bytes.
[[maybe_unused]] void PrintTo(const CorpusFile& file, std::ostream* out) { *out << file.name; }

// Every file of the corpus, so that a new one is a decision.
const CorpusFile kCorpus[] = {
    {"pcxcrate-CGA_BW.pcx", Class::mono, true},
    {"pillow-pil184.pcx", Class::mono, true},
    {"twelvemonkeys-DARKSTAR.pcx", Class::mono, true},
    {"twelvemonkeys-no-palette-monochrome.pcx", Class::mono, true},
    {"kimageformats-mono.pcx", Class::mono, true},
    {"devil-rgb1.pcx", Class::mono, true},
    {"commonsimaging-1plane1bppUncompressed.pcx", Class::mono, true},
    {"kimageformats-write-Format_Mono.pcx", Class::mono, true},
    {"pcxcrate-CGA_FSD.pcx", Class::mono, true},
    {"agon-landors_cottage.pcx", Class::mono, true},
    {"kimageformats-indexed4.pcx", Class::mono, true},
    // netpbm reads no picture of 24 bits in one plane.
    {"commonsimaging-1plane24bppCompressed.pcx", Class::mono, false},
    {"kimageformats-16color.pcx", Class::sixteen, true},
    {"twelvemonkeys-rose.pcx", Class::sixteen, true},
    {"pcxcrate-tiny.pcx", Class::sixteen, true},
    {"pillow-p_4_planes.pcx", Class::sixteen, true},
    {"devil-rgb4.pcx", Class::sixteen, true},
    {"devil-rgb4v2.pcx", Class::sixteen, true},
    // Written as one stream: its runs cross slice ends, where the loader drops what overshoots
    // and netpbm carries it into the next slice.
    {"commonsimaging-4plane1bppCompressed.pcx", Class::sixteen, false},
    {"kimageformats-ICONDOC.pcx", Class::none, false},
    {"twelvemonkeys-animals.pcx", Class::none, false},
    {"commonsimaging-2plane1bppCompressed.pcx", Class::none, false},
    {"pillow-ossfuzz-4836216264589312.pcx", Class::none, false},
    {"allegro5-mysha.pcx", Class::colours256, false},
    {"pillow-odd_stride.pcx", Class::colours256, false},
    {"kimageformats-ccbug_463951.pcx", Class::colours256, false},
    {"sdlimage-sample.pcx", Class::colours256, false},
    {"devil-PCX_ps.pcx", Class::colours256, false},
    {"devil-rgb24.pcx", Class::colours256, false},
    {"kimageformats-dice_rgba.pcx", Class::colours256, false},
    {"pillow-01r_00.pcx", Class::colours256, false},
    {"sail-TALOS-2025-2217.pcx", Class::colours256, false},
    {"twelvemonkeys-GMARBLES.pcx", Class::colours256, false},
};

fs::path corpus_dir() { return fs::path(GLYPHCUT_SHARED_DIR) / "corpus" / "pcx"; }

// An RGB picture, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;

  [[nodiscard]] Rgb at(int x, int y) const {
    const auto i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x));
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  void push(const Rgb& c) { rgb.insert(rgb.end(), c.begin(), c.end()); }
};

std::string hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c[0], c[1], c[2]);
  return text;
}

// Empty when the screen's top-left corner shows `expected`; otherwise how many pixels differ
// and where the first ones are.
std::string differences(const Image& expected, const Image& screen) {
  std::ostringstream first;
  int count = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const Rgb want = expected.at(x, y), got = screen.at(x, y);
      if (want == got) continue;
      if (++count <= 8) first << " (" << x << "," << y << ") " << hex(want) << " got " << hex(got);
    }
  }
  if (count == 0) return {};
  return std::to_string(count) + " of " + std::to_string(expected.width * expected.height) +
         " pixels differ; first, as (x,y) expected got:" + first.str();
}

// A binary PPM of maxval 255; width 0 when the bytes are not one.
Image read_ppm(const std::string& bytes) {
  std::size_t at = 0;
  const auto number = [&]() {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
    long value = 0;
    if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at]))) return -1L;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
      value = value * 10 + (bytes[at++] - '0');
    return value;
  };
  if (bytes.rfind("P6", 0) != 0) return {};
  at = 2;
  const long width = number(), height = number(), maxval = number();
  ++at;  // the one whitespace byte before the samples
  if (width <= 0 || height <= 0 || maxval != 255 ||
      bytes.size() < at + static_cast<std::size_t>(width * height * 3))
    return {};
  Image image{static_cast<int>(width), static_cast<int>(height), {}};
  const auto samples = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  image.rgb.assign(samples, samples + width * height * 3);
  return image;
}

void write_ppm(const fixture::TempDir& dir, const std::string& name, const Image& image) {
  const std::string head =
      "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  Bytes bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
  dir.write(name, bytes);
}

// Runs a netpbm command in `dir`. Empty on success, else what it said.
std::string netpbm(const fixture::TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path().string() + "' && " + command + " 2>netpbm.err";
  const int status = std::system(line.c_str());
  if (status == 0) return {};
  return "`" + command + "` failed (" + std::to_string(status) +
         "): " + testing::slurp(dir.path() / "netpbm.err");
}

struct Shown {
  testing::Outcome outcome;
  Image screen;  // width 0 when there is no screenshot
};

// glyphcut on PIC.PCX in `dir`, selecting one pixel and taking the screenshot.
Shown run_on_pic(const fixture::TempDir& dir) {
  Shown shown{
      testing::run_glyphcut(
          {"--headless", "--select", "0,0,0,0", "--screenshot", "shot.png", "PIC"}, dir.path()),
      {}};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, dir.file("shot.png").c_str())) return shown;
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) && png.width == kScreenWidth &&
      png.height == kScreenHeight)
    shown.screen = {kScreenWidth, kScreenHeight, std::move(rgb)};
  return shown;
}

std::string param_name(const ::testing::TestParamInfo<CorpusFile>& info) {
  std::string name = fs::path(info.param.name).stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class CorpusFileTest : public ::testing::TestWithParam<CorpusFile> {
 protected:
  void SetUp() override {
    if (!fs::is_directory(corpus_dir()))
      GTEST_SKIP() << "the shared corpus is missing: " << corpus_dir();
    const std::string bytes = testing::slurp(corpus_dir() / GetParam().name);
    pcx_.assign(bytes.begin(), bytes.end());
    ASSERT_GE(pcx_.size(), 128u) << GetParam().name;
    dir_.write("PIC.PCX", pcx_);
  }

  Bytes pcx_;
  fixture::TempDir dir_;
};

// What the EGA shows for a colour-map entry: each component falls to one of four levels at
// the thresholds 52, 120 and 188, and the adapter shows the levels as 00, 55, AA and FF.
Rgb ega_shown(const Rgb& c) {
  Rgb shown{};
  for (std::size_t i = 0; i < 3; ++i)
    shown[i] = static_cast<std::uint8_t>(0x55 * ((c[i] >= 52) + (c[i] >= 120) + (c[i] >= 188)));
  return shown;
}

Rgb colour_map_entry(const Bytes& pcx, int i) {
  const auto at = static_cast<std::size_t>(16 + 3 * i);
  return {pcx[at], pcx[at + 1], pcx[at + 2]};
}

std::string listed(const std::set<Rgb>& colours) {
  std::string text;
  for (const Rgb& c : colours) {
    if (!text.empty()) text += ' ';
    text += hex(c);
  }
  return text;
}

using CorpusLoad = CorpusFileTest;

TEST_P(CorpusLoad, TheOutcomeIsTheOneItsHeaderCallsFor) {
  const Shown shown = run_on_pic(dir_);
  const testing::Outcome& r = shown.outcome;
  if (GetParam().expected == Class::colours256) {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, std::string(testing::kLoading) +
                         "[ 256 COLOR IMAGES NOT SUPPORTED AT THIS TIME ]-[ EXITING ]\n"
                         "[ FAILED TO LOAD PCX IMAGE ]\n");
    EXPECT_FALSE(fs::exists(dir_.file("PIC.ICN")));
    return;
  }
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The loader prints nothing on these paths: the selection follows the loading line.
  EXPECT_EQ(r.out.rfind(std::string(testing::kLoading) +
                            "AREA CAPTURED: TCOL:[000] TROW:[000] BCOL:[000] BROW:[000]\n",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("saved to [     PIC.ICN]"), std::string::npos) << r.out;
  EXPECT_EQ(dir_.read("PIC.ICN").size(), 10u);
  ASSERT_EQ(shown.screen.width, kScreenWidth) << r.err;

  // Each class has its own colours: nothing is drawn for class none, a monochrome picture
  // appears in the default palette's black and white, a 16-colour one in its map's colours,
  // with entry 0's colour in the cleared rows below it.
  std::set<Rgb> colours, allowed = {kBlack};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) colours.insert(shown.screen.at(x, y));
  }
  if (GetParam().expected == Class::mono) allowed.insert(kWhite);
  if (GetParam().expected == Class::sixteen) {
    allowed.clear();
    for (int i = 0; i < 16; ++i) allowed.insert(ega_shown(colour_map_entry(pcx_, i)));
    EXPECT_GE(colours.size(), 2u) << listed(colours);
    const auto word = [this](std::size_t at) { return pcx_[at] | pcx_[at + 1] << 8; };
    if (static_cast<std::uint16_t>(word(10) - word(6) + 1) < kScreenHeight) {
      EXPECT_EQ(hex(shown.screen.at(0, kScreenHeight - 1)),
                hex(ega_shown(colour_map_entry(pcx_, 0))));
    }
  }
  EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), colours.begin(), colours.end()))
      << "shown: " << listed(colours) << "; allowed: " << listed(allowed);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusLoad, ::testing::ValuesIn(kCorpus), param_name);

using CorpusDrawing = CorpusFileTest;

TEST_P(CorpusDrawing, TheScreenShowsWhatNetpbmDecodes) {
  const int planes = pcx_[65], bits = pcx_[3];
  ASSERT_TRUE((planes == 1 && (bits == 1 || bits == 2 || bits == 4)) || (planes == 4 && bits == 1))
      << planes << " planes of " << bits << " bits";

  // netpbm refuses any encoding but 1, while the loader reads every file as run-length: it
  // gets the same bytes marked as run-length.
  Bytes for_netpbm = pcx_;
  for_netpbm[2] = 1;
  dir_.write("NETPBM.PCX", for_netpbm);
  ASSERT_EQ(netpbm(dir_, "pcxtoppm NETPBM.PCX >netpbm.ppm"), "");
  const Image decoded = read_ppm(testing::slurp(dir_.path() / "netpbm.ppm"));
  ASSERT_GT(decoded.width, 0) << "netpbm.ppm is not a binary PPM";

  Image expected{std::min(decoded.width * (planes == 1 ? bits : 1), kScreenWidth),
                 std::min(decoded.height, kScreenHeight),
                 {}};
  if (planes == 1) {
    // netpbm paints index i with colour-map entry i, unless the entries an index can name are
    // all equal: it then takes its standard palette, which begins black, white. (The three
    // such files have all-zero maps; a copy with entries 0 and 1 made black and white gives
    // the same output.)
    std::vector<Rgb> painted;
    for (int i = 0; i < 1 << bits; ++i) painted.push_back(colour_map_entry(pcx_, i));
    if (bits == 1 && painted[0] == painted[1]) painted = {kBlack, kWhite};
    // The loader shows the bytes as they are: every bit of an index is a pixel, the most
    // significant first, and a set bit is white in the default palette.
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const Rgb c = decoded.at(x / bits, y);
        ASSERT_EQ(std::count(painted.begin(), painted.end(), c), 1)
            << x / bits << "," << y << ": netpbm's " << hex(c) << " names no single index";
        const auto index = std::find(painted.begin(), painted.end(), c) - painted.begin();
        expected.push((index >> (bits - 1 - x % bits)) & 1 ? kWhite : kBlack);
      }
    }
  } else {
    for (int y = 0; y < expected.height; ++y) {
      for (int x = 0; x < expected.width; ++x) {
        const Rgb c = decoded.at(x, y);
        bool in_map = false;
        for (int i = 0; i < 16; ++i) in_map = in_map || c == colour_map_entry(pcx_, i);
        ASSERT_TRUE(in_map) << x << "," << y << ": netpbm's " << hex(c)
                            << " is not in the colour map";
        expected.push(ega_shown(c));
      }
    }
  }

  const Shown shown = run_on_pic(dir_);
  ASSERT_EQ(shown.outcome.status, 0) << shown.outcome.out << shown.outcome.err;
  ASSERT_EQ(shown.screen.width, kScreenWidth) << shown.outcome.err;
  EXPECT_EQ(differences(expected, shown.screen), "");
}

std::vector<CorpusFile> like_netpbm() {
  std::vector<CorpusFile> files;
  std::copy_if(std::begin(kCorpus), std::end(kCorpus), std::back_inserter(files),
               [](const CorpusFile& f) { return f.like_netpbm; });
  return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusDrawing, ::testing::ValuesIn(like_netpbm()), param_name);

TEST(CorpusTable, HoldsEveryFileOfTheFolderAndNoOther) {
  if (!fs::is_directory(corpus_dir()))
    GTEST_SKIP() << "the shared corpus is missing: " << corpus_dir();
  std::set<std::string> in_folder, in_table;
  for (const auto& entry : fs::directory_iterator(corpus_dir())) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".pcx") in_folder.insert(entry.path().filename().string());
  }
  for (const CorpusFile& f : kCorpus) in_table.insert(f.name);
  for (const std::string& name : in_folder)
    EXPECT_TRUE(in_table.contains(name)) << name << " is new: give it its class in kCorpus";
  for (const std::string& name : in_table)
    EXPECT_TRUE(in_folder.contains(name)) << name << " has left the corpus";
}

// --find-boxes on real pictures, read where they lie (through a link, never a copy), prints a
// sheet that --sheet cuts whole; each icon is the box of a sprite, with a pixel that is not the
// background on each of its four edges.
TEST(CorpusFindBoxes, TheSheetFoundRunsUnderSheetAndEachBoxIsTight) {
  if (!fs::is_directory(corpus_dir()))
    GTEST_SKIP() << "the shared corpus is missing: " << corpus_dir();
  for (const char* name : {"kimageformats-16color.pcx", "pillow-pil184.pcx"}) {
    SCOPED_TRACE(name);
    fixture::TempDir dir;
    fs::create_symlink(corpus_dir() / name, dir.path() / "PIC.PCX");
    const auto found = testing::run_glyphcut({"--find-boxes", "PIC"}, dir.path());
    ASSERT_EQ(found.status, 0) << found.err;
    const std::size_t colour_at = found.out.find("not colour ");
    ASSERT_NE(colour_at, std::string::npos) << found.out;
    const int background = std::stoi(found.out.substr(colour_at + 11));
    std::vector<std::string> icons;
    std::istringstream lines(found.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] != '#') icons.push_back(line.substr(0, line.find(' ')));
    }
    ASSERT_GE(icons.size(), 2u) << found.out;

    dir.write("boxes.txt", Bytes(found.out.begin(), found.out.end()));
    const auto cut = testing::run_glyphcut({"--sheet", "boxes.txt", "PIC"}, dir.path());
    ASSERT_EQ(cut.status, 0) << cut.err;
    for (const std::string& icon : icons) {
      const Bytes bytes = dir.read(icon + ".ICN");
      const auto parsed = core::parse_icon(std::string(bytes.begin(), bytes.end()));
      ASSERT_TRUE(std::holds_alternative<core::Icon>(parsed)) << icon;
      const core::Icon& i = std::get<core::Icon>(parsed);
      const auto sprite = [&](int x, int y) {
        return i.pixels[static_cast<std::size_t>(y * i.width + x)] != background;
      };
      bool top = false, bottom = false, left = false, right = false;
      for (int x = 0; x < i.width; ++x) {
        top = top || sprite(x, 0);
        bottom = bottom || sprite(x, i.height - 1);
      }
      for (int y = 0; y < i.height; ++y) {
        left = left || sprite(0, y);
        right = right || sprite(i.width - 1, y);
      }
      EXPECT_TRUE(top && bottom && left && right) << icon << " is not tight around a sprite";
    }
  }
}

// Seven colours of the standard EGA set, at the exact values the adapter shows.
constexpr Rgb kDrawnColours[] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0xAA, 0x55, 0x00},
                                 {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0xFF},
                                 {0x55, 0x55, 0x55}};

TEST(CorpusNetpbmWriter, AFourPlaneFileIsShownInTheColoursItWasDrawnIn) {
  fixture::TempDir dir;
  // 45 wide, so each slice ends in padding bits.
  Image drawn{45, 30, {}};
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) drawn.push(kDrawnColours[(x / 3 + y / 2 + x * y) % 7]);
  }
  write_ppm(dir, "drawn.ppm", drawn);
  ASSERT_EQ(netpbm(dir, "ppmtopcx -planes=4 drawn.ppm >PIC.PCX"), "");
  const Bytes pcx = dir.read("PIC.PCX");
  ASSERT_GE(pcx.size(), 128u);
  // Left to itself ppmtopcx stores seven colours in 3 planes, a class the loader does not draw.
  ASSERT_EQ(pcx[65], 4) << "planes";
  ASSERT_EQ(pcx[3], 1) << "bits per pixel";

  const Shown shown = run_on_pic(dir);
  ASSERT_EQ(shown.outcome.status, 0) << shown.outcome.out << shown.outcome.err;
  ASSERT_EQ(shown.screen.width, kScreenWidth) << shown.outcome.err;
  EXPECT_EQ(differences(drawn, shown.screen), "");
}

TEST(CorpusNetpbmWriter, AMonochromeFileShowsItsWhitePixelsWhite) {
  fixture::TempDir dir;
  Image drawn{53, 17, {}};
  std::string pbm = "P1\n53 17\n";
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      const bool black = (x * x + 3 * y) % 7 < 3;
      drawn.push(black ? kBlack : kWhite);
      pbm += black ? "1 " : "0 ";  // PBM's 1 is black
    }
    pbm += "\n";
  }
  dir.write("drawn.pbm", Bytes(pbm.begin(), pbm.end()));
  ASSERT_EQ(netpbm(dir, "ppmtopcx drawn.pbm >PIC.PCX"), "");
  const Bytes pcx = dir.read("PIC.PCX");
  ASSERT_GE(pcx.size(), 128u);
  ASSERT_EQ(pcx[65], 1) << "planes";
  ASSERT_EQ(pcx[3], 1) << "bits per pixel";
  // The screen shows set bits white whatever the map says; the map says white is bit 1.
  ASSERT_EQ(colour_map_entry(pcx, 0), kBlack);
  ASSERT_EQ(colour_map_entry(pcx, 1), kWhite);

  const Shown shown = run_on_pic(dir);
  ASSERT_EQ(shown.outcome.status, 0) << shown.outcome.out << shown.outcome.err;
  ASSERT_EQ(shown.screen.width, kScreenWidth) << shown.outcome.err;
  EXPECT_EQ(differences(drawn, shown.screen), "");
}

}  // namespace
}  // namespace host
