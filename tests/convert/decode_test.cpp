// convert::decode() over pictures that real programs write (ImageMagick, Pillow, netpbm), made
// at run time from one known grid of pixels and compared pixel for pixel; the indices of the
// indexed ones are compared with Pillow's reading of the same file. Then tiny pictures built
// byte by byte for what no writer here makes (RLE4, a local colour table, masks, PBM, runs
// across a slice), and the files refused, with their words.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "convert/picture.h"
#include "gtest/gtest.h"

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using convert::Format;
using convert::Rgba;
using Rgb = std::array<std::uint8_t, 3>;
using Colours = std::vector<Rgb>;

// Odd sizes, so that every writer pads its rows, and more than eight rows, so that each pass
// of an interlaced file holds several.
constexpr int kWidth = 37;
constexpr int kHeight = 11;

const Colours kBlackWhite = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};
const Colours kGrey4 = {
    {0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}};
const Colours kTwo = {{0x00, 0x00, 0xAA}, {0xFF, 0xFF, 0x55}};
const Colours kFour = {
    {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0x55, 0x55, 0xFF}};
const Colours kEga6 = {{0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0xAA, 0x00, 0x00},
                       {0xFF, 0xFF, 0x55}, {0x55, 0x55, 0x55}, {0xFF, 0xFF, 0xFF}};

Colours greys16() {
  Colours colours;
  for (int i = 0; i < 16; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 0x11);
    colours.push_back({v, v, v});
  }
  return colours;
}
const Colours kGrey16 = greys16();

// More than 16 and more than 32 colours, so that palettes need 6 or 8 bits.
Colours many() {
  Colours colours;
  for (int i = 0; i < 40; ++i) {
    colours.push_back({static_cast<std::uint8_t>(i * 37 % 256),
                       static_cast<std::uint8_t>(i * 91 % 256),
                       static_cast<std::uint8_t>((i * 53 + 7) % 256)});
  }
  return colours;
}
const Colours kMany = many();

// The grid: each colour once in the first pixels, then a scramble that differs on every row.
std::size_t colour_at(std::size_t i, std::size_t count) {
  return i < count ? i : (static_cast<std::uint32_t>(i) * 2654435761U >> 8) % count;
}

// How transparent the writer is told to make the grid: not at all; the second colour fully
// (a writer's "transparent colour"); or by alpha.pgm, 0 for the second colour, 128 for the
// third, 255 for the others.
enum class Alpha { opaque, clear, graded };

std::uint8_t alpha_of(std::size_t colour, Alpha alpha) {
  if (alpha == Alpha::opaque || colour > 2 || colour == 0) return 0xFF;
  if (colour == 1) return 0;
  return alpha == Alpha::graded ? 0x80 : 0xFF;
}

// A folder of this process's own, with the grid as grid.ppm and its alpha as alpha.pgm.
class Scratch {
 public:
  explicit Scratch(const Colours& colours, Alpha alpha) {
    dir_ = fs::temp_directory_path() / ("glyphcut-decode-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string rgb, alphas;
    for (std::size_t i = 0; i < kWidth * kHeight; ++i) {
      const std::size_t c = colour_at(i, colours.size());
      rgb.append(colours[c].begin(), colours[c].end());
      alphas.push_back(static_cast<char>(alpha_of(c, alpha)));
    }
    const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    write("grid.ppm", "P6\n" + size + rgb);
    write("alpha.pgm", "P5\n" + size + alphas);
  }
  ~Scratch() { fs::remove_all(dir_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  [[nodiscard]] std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Runs a shell command in the folder; its output, or a failure with its errors.
  std::string run(const std::string& command) const {
    const std::string line =
        "cd '" + dir_.string() + "' && (" + command + ") >output.txt 2>errors.txt";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << command << "\nfailed: " << read("errors.txt");
    return read("output.txt");
  }

 private:
  fs::path dir_;
};

// Debian's Pillow is python3-pil, for Debian's own python3.
const std::string kPython = "/usr/bin/python3 -c 'from PIL import Image; ";

struct WrittenCase {
  const char* name;     // the file the command writes
  std::string command;  // from grid.ppm (and alpha.pgm)
  const Colours* colours;
  Alpha alpha;
  Format format;
  int bits;                              // a pixel's bits as the file stores them
  bool indexed;                          // the decoder gives indices and a palette
  bool pillow;                           // and Pillow reads the same indices ("P" mode)
  void (*edit)(std::string&) = nullptr;  // a change to the written file
};

// An uncompressed BMP made top-down: its rows reversed and its height negative.
void top_down(std::string& bmp) {
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<std::uint8_t>(bmp[at + i]);
    return v;
  };
  const std::size_t offset = u32(10);
  const std::uint32_t width = u32(18);
  const std::uint32_t height = u32(22);
  const std::uint32_t bits = static_cast<std::uint8_t>(bmp[28]);
  const std::size_t stride = (width * bits + 31) / 32 * 4;
  std::string rows = bmp.substr(offset, stride * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    bmp.replace(offset + y * stride, stride, rows, (height - 1 - y) * stride, stride);
  }
  const std::uint32_t negative = ~height + 1;
  for (std::size_t i = 0; i < 4; ++i) bmp[22 + i] = static_cast<char>(negative >> (8 * i));
}

const std::string kRgbaWithAlpha =
    "im = Image.open(\"grid.ppm\").convert(\"RGBA\"); im.putalpha(Image.open(\"alpha.pgm\")); ";
const std::string kToPalette = "im = Image.open(\"grid.ppm\").quantize(colors=16); ";
const std::string kMagickAlpha =
    "convert grid.ppm alpha.pgm -alpha off -compose CopyOpacity -composite ";
const std::string kClear = "-transparent \"#00AA00\" ";  // kEga6's second colour

const WrittenCase kWritten[] = {
    // PNG: every colour type and depth, interlaced, with alpha and tRNS.
    {"grey1.png", "convert grid.ppm -define png:color-type=0 -define png:bit-depth=1 grey1.png",
     &kBlackWhite, Alpha::opaque, Format::png, 1, false, false},
    {"grey2.png", "convert grid.ppm -define png:color-type=0 -define png:bit-depth=2 grey2.png",
     &kGrey4, Alpha::opaque, Format::png, 2, false, false},
    {"grey4.png", "convert grid.ppm -define png:color-type=0 -define png:bit-depth=4 grey4.png",
     &kGrey16, Alpha::opaque, Format::png, 4, false, false},
    {"grey8.png", kPython + "Image.open(\"grid.ppm\").convert(\"L\").save(\"grey8.png\")'",
     &kGrey16, Alpha::opaque, Format::png, 8, false, false},
    {"grey16.png", "convert grid.ppm -define png:color-type=0 -define png:bit-depth=16 grey16.png",
     &kGrey16, Alpha::opaque, Format::png, 16, false, false},
    {"rgb8.png", kPython + "Image.open(\"grid.ppm\").save(\"rgb8.png\")'", &kMany, Alpha::opaque,
     Format::png, 24, false, false},
    {"rgb16.png", "convert grid.ppm -define png:color-type=2 -define png:bit-depth=16 rgb16.png",
     &kEga6, Alpha::opaque, Format::png, 48, false, false},
    {"rgb-trns.png", "pnmtopng -force " + kClear + "grid.ppm >rgb-trns.png", &kEga6, Alpha::clear,
     Format::png, 24, false, false},
    {"rgb-interlaced.png",
     "convert grid.ppm -interlace PNG -define png:color-type=2 rgb-interlaced.png", &kEga6,
     Alpha::opaque, Format::png, 24, false, false},
    {"palette1.png", "pnmtopng grid.ppm >palette1.png", &kTwo, Alpha::opaque, Format::png, 1, true,
     true},
    {"palette2.png", "pnmtopng grid.ppm >palette2.png", &kFour, Alpha::opaque, Format::png, 2, true,
     true},
    {"palette4.png", kPython + kToPalette + "im.save(\"palette4.png\")'", &kEga6, Alpha::opaque,
     Format::png, 4, true, true},
    {"palette8.png", "convert grid.ppm PNG8:palette8.png", &kMany, Alpha::opaque, Format::png, 8,
     true, true},
    {"palette-trns.png", "convert grid.ppm " + kClear + "PNG8:palette-trns.png", &kEga6,
     Alpha::clear, Format::png, 8, true, true},
    {"palette-interlaced.png", "pnmtopng -interlace grid.ppm >palette-interlaced.png", &kEga6,
     Alpha::opaque, Format::png, 4, true, true},
    // Each of PNG's row filters on a palette, which most writers leave unfiltered.
    {"palette-sub.png", "pnmtopng -sub grid.ppm >palette-sub.png", &kEga6, Alpha::opaque,
     Format::png, 4, true, true},
    {"palette-up.png", "pnmtopng -up grid.ppm >palette-up.png", &kEga6, Alpha::opaque, Format::png,
     4, true, true},
    {"palette-avg.png", "pnmtopng -avg -interlace grid.ppm >palette-avg.png", &kFour, Alpha::opaque,
     Format::png, 2, true, true},
    {"palette-paeth.png", "pnmtopng -paeth grid.ppm >palette-paeth.png", &kMany, Alpha::opaque,
     Format::png, 8, true, true},
    {"grey-alpha8.png",
     kPython +
         "im = Image.open(\"grid.ppm\").convert(\"LA\"); im.putalpha(Image.open(\"alpha.pgm\")); "
         "im.save(\"grey-alpha8.png\")'",
     &kGrey4, Alpha::graded, Format::png, 16, false, false},
    {"grey-alpha16.png",
     kMagickAlpha + "-define png:color-type=4 -define png:bit-depth=16 grey-alpha16.png", &kGrey4,
     Alpha::graded, Format::png, 32, false, false},
    {"rgba8.png", kPython + kRgbaWithAlpha + "im.save(\"rgba8.png\")'", &kEga6, Alpha::graded,
     Format::png, 32, false, false},
    {"rgba16.png", kMagickAlpha + "-define png:color-type=6 -define png:bit-depth=16 rgba16.png",
     &kEga6, Alpha::graded, Format::png, 64, false, false},
    // GIF: the first picture, with its transparent index; interlaced.
    {"netpbm.gif", "ppmtogif grid.ppm >netpbm.gif", &kEga6, Alpha::opaque, Format::gif, 3, true,
     true},
    {"netpbm-clear.gif", "ppmtogif -interlace " + kClear + "grid.ppm >netpbm-clear.gif", &kEga6,
     Alpha::clear, Format::gif, 3, true, true},
    {"magick.gif", "convert grid.ppm magick.gif", &kMany, Alpha::opaque, Format::gif, 6, true,
     true},
    {"pillow.gif", kPython + kToPalette + "im.save(\"pillow.gif\")'", &kFour, Alpha::opaque,
     Format::gif, 2, true, true},
    {"two-frames.gif", "convert grid.ppm \\( grid.ppm -flip \\) two-frames.gif", &kEga6,
     Alpha::opaque, Format::gif, 3, true, true},
    // BMP: 1, 4, 8 bits plain and RLE8, 24 and 32 bits, bottom-up and top-down.
    {"bits1.bmp", "ppmtobmp -bpp 1 grid.ppm >bits1.bmp", &kTwo, Alpha::opaque, Format::bmp, 1, true,
     true},
    {"bits4.bmp", "ppmtobmp -bpp 4 grid.ppm >bits4.bmp", &kEga6, Alpha::opaque, Format::bmp, 4,
     true, true},
    {"bits4-top-down.bmp", "ppmtobmp -bpp 4 grid.ppm >bits4-top-down.bmp", &kEga6, Alpha::opaque,
     Format::bmp, 4, true, true, top_down},
    {"bits8.bmp", "ppmtobmp -bpp 8 grid.ppm >bits8.bmp", &kMany, Alpha::opaque, Format::bmp, 8,
     true, true},
    {"rle8.bmp", "convert grid.ppm -type Palette -compress RLE BMP3:rle8.bmp", &kMany,
     Alpha::opaque, Format::bmp, 8, true, true},
    {"pillow8.bmp", kPython + kToPalette + "im.save(\"pillow8.bmp\")'", &kFour, Alpha::opaque,
     Format::bmp, 8, true, true},
    {"bits24.bmp", "ppmtobmp -bpp 24 grid.ppm >bits24.bmp", &kMany, Alpha::opaque, Format::bmp, 24,
     false, false},
    {"bits24-top-down.bmp", "ppmtobmp -bpp 24 grid.ppm >bits24-top-down.bmp", &kMany, Alpha::opaque,
     Format::bmp, 24, false, false, top_down},
    {"pillow32.bmp", kPython + kRgbaWithAlpha + "im.save(\"pillow32.bmp\")'", &kEga6, Alpha::graded,
     Format::bmp, 32, false, false},
    {"magick32.bmp", kMagickAlpha + "BMP:magick32.bmp", &kEga6, Alpha::graded, Format::bmp, 32,
     false, false},
    // LBM: ILBM of 1 to 8 planes, packed and plain.
    {"planes1.ilbm", "ppmtoilbm grid.ppm >planes1.ilbm", &kTwo, Alpha::opaque, Format::ilbm, 1,
     true, false},
    {"planes3.ilbm", "ppmtoilbm grid.ppm >planes3.ilbm", &kEga6, Alpha::opaque, Format::ilbm, 3,
     true, false},
    {"planes6-plain.ilbm", "ppmtoilbm -maxplanes 8 -nocompress grid.ppm >planes6-plain.ilbm",
     &kMany, Alpha::opaque, Format::ilbm, 6, true, false},
    {"planes8.ilbm", "ppmtoilbm -fixplanes 8 grid.ppm >planes8.ilbm", &kFour, Alpha::opaque,
     Format::ilbm, 8, true, false},
    // PCX: 8 bits with the palette at the end, 24 bits, and the EGA's planes of 1 bit.
    {"netpbm8.pcx", "ppmtopcx -8bit grid.ppm >netpbm8.pcx", &kEga6, Alpha::opaque, Format::pcx, 8,
     true, true},
    {"magick8.pcx", "convert grid.ppm -colors 16 magick8.pcx", &kEga6, Alpha::opaque, Format::pcx,
     8, true, true},
    {"pillow8.pcx", kPython + kToPalette + "im.save(\"pillow8.pcx\")'", &kEga6, Alpha::opaque,
     Format::pcx, 8, true, true},
    {"netpbm24.pcx", "ppmtopcx -24bit grid.ppm >netpbm24.pcx", &kMany, Alpha::opaque, Format::pcx,
     24, false, false},
    {"pillow24.pcx", kPython + "Image.open(\"grid.ppm\").save(\"pillow24.pcx\")'", &kMany,
     Alpha::opaque, Format::pcx, 24, false, false},
    {"planes1.pcx", "ppmtopcx grid.ppm >planes1.pcx", &kTwo, Alpha::opaque, Format::pcx, 1, true,
     false},
    {"planes3.pcx", "ppmtopcx grid.ppm >planes3.pcx", &kEga6, Alpha::opaque, Format::pcx, 3, true,
     false},
    {"planes4.pcx", "ppmtopcx -planes 4 grid.ppm >planes4.pcx", &kEga6, Alpha::opaque, Format::pcx,
     4, true, false},
};

void PrintTo(const WrittenCase& c, std::ostream* out) { *out << c.name; }

class Written : public testing::TestWithParam<WrittenCase> {};

// The indices that Pillow reads from a file, when it reads them as such ("P" mode).
std::vector<int> pillow_indices(const Scratch& scratch, const std::string& name) {
  std::istringstream words(
      scratch.run(kPython + "im = Image.open(\"" + name + "\"); print(im.mode, *im.getdata())'"));
  std::string mode;
  words >> mode;
  EXPECT_EQ(mode, "P") << "Pillow does not read " << name << " as indices";
  return {std::istream_iterator<int>(words), {}};
}

TEST_P(Written, GivesTheGridPixelForPixel) {
  const WrittenCase& c = GetParam();
  const Scratch scratch(*c.colours, c.alpha);
  scratch.run(c.command);
  std::string bytes = scratch.read(c.name);
  if (c.edit != nullptr) {
    c.edit(bytes);
    scratch.write(c.name, bytes);
  }
  const auto decoded = convert::decode(bytes);
  ASSERT_TRUE(std::holds_alternative<convert::Picture>(decoded)) << std::get<std::string>(decoded);
  const convert::Picture& picture = std::get<convert::Picture>(decoded);
  EXPECT_EQ(picture.format, c.format);
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);
  EXPECT_EQ(picture.bits_per_pixel, c.bits);
  ASSERT_EQ(picture.rgba.size(), std::size_t{kWidth * kHeight * 4});
  ASSERT_EQ(picture.indexed(), c.indexed);

  int wrong = 0;
  for (std::size_t i = 0; i < kWidth * kHeight && wrong < 5; ++i) {
    const std::size_t colour = colour_at(i, c.colours->size());
    const Rgb& rgb = (*c.colours)[colour];
    const std::uint8_t alpha = alpha_of(colour, c.alpha);
    const Rgba expected{rgb[0], rgb[1], rgb[2], alpha};
    Rgba got;
    std::copy_n(picture.rgba.begin() + static_cast<long>(i * 4), 4, got.begin());
    // A fully transparent pixel's colour is whatever the writer left there.
    if (alpha == 0) got = {rgb[0], rgb[1], rgb[2], got[3]};
    if (got != expected) {
      ++wrong;
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ") is "
                    << testing::PrintToString(got) << ", not " << testing::PrintToString(expected);
    }
  }
  if (!c.indexed) return;
  ASSERT_EQ(picture.indices.size(), std::size_t{kWidth * kHeight});
  for (std::size_t i = 0; i < picture.indices.size(); ++i) {
    ASSERT_LT(picture.indices[i], picture.palette.size());
    const Rgba& entry = picture.palette[picture.indices[i]];
    ASSERT_TRUE(
        std::equal(entry.begin(), entry.end(), picture.rgba.begin() + static_cast<long>(i * 4)))
        << "pixel " << i << " is not its palette entry";
  }
  if (c.pillow) {
    const std::vector<int> pillow = pillow_indices(scratch, c.name);
    EXPECT_EQ(pillow, std::vector<int>(picture.indices.begin(), picture.indices.end()));
  }
}

std::string case_name(const testing::TestParamInfo<WrittenCase>& info) {
  std::string name = info.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Writers, Written, testing::ValuesIn(kWritten), case_name);

// Where two palette entries hold one colour, each pixel keeps the index that the file gives
// it: the pixels' colours could not tell them apart.
TEST(Decode, APaletteColourTwiceKeepsEachPixelsIndex) {
  const Scratch scratch(kTwo, Alpha::opaque);
  scratch.run(kPython +
              "im = Image.new(\"P\", (4, 1)); im.putpalette([0,0,0, 255,0,0, 0,0,255, 255,0,0]); "
              "im.putdata([0, 1, 2, 3]); im.save(\"twice.png\")'");
  ASSERT_EQ(pillow_indices(scratch, "twice.png"), (std::vector<int>{0, 1, 2, 3}));
  const auto decoded = convert::decode(scratch.read("twice.png"));
  ASSERT_TRUE(std::holds_alternative<convert::Picture>(decoded)) << std::get<std::string>(decoded);
  const convert::Picture& picture = std::get<convert::Picture>(decoded);
  EXPECT_EQ(picture.indices, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  EXPECT_EQ(picture.palette.size(), 4U);
  EXPECT_EQ(picture.rgba[4 * 3], 255);
}

// Little- and big-endian numbers, and bytes written as hex ("05 12 00").
std::string le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(v) + le16(v >> 16); }
std::string be16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v); }
std::string hex(const std::string& text) {
  std::istringstream in(text);
  std::string bytes;
  for (unsigned byte = 0; in >> std::hex >> byte;) bytes.push_back(static_cast<char>(byte));
  return bytes;
}
std::string chunk(const std::string& id, const std::string& body) {
  return id + be32(static_cast<std::uint32_t>(body.size())) + body + (body.size() % 2 ? "\0"s : "");
}

struct Built {
  const char* name;
  std::string bytes;
  Format format;
  int width, height, bits;
  std::vector<std::uint8_t> indices;  // top row first
  std::vector<Rgba> palette;          // its first entries
};

constexpr Rgba kBlack{0, 0, 0, 0xFF}, kBlue{0, 0, 0xAA, 0xFF}, kGreen{0, 0xAA, 0, 0xFF},
    kRed{0xAA, 0, 0, 0xFF};

std::vector<Built> built() {
  std::vector<Built> cases;
  // RLE4 from the bottom row up: a run of two indices in turn; then three indices as they are
  // (padded to a word) and a run; then a delta that leaves two pixels at 0, and a run.
  const std::string rle4 = hex("05 12 00 00  00 03 30 10 02 22 00 00  00 02 02 00 03 33 00 01");
  const std::string bgr = hex("00 00 00 00  aa 00 00 00  00 aa 00 00  00 00 aa 00");
  cases.push_back({"bmp-rle4-delta-and-absolute",
                   "BM" + le32(70 + 20) + le32(0) + le32(70) + le32(40) + le32(5) + le32(3) +
                       le16(1) + le16(4) + le32(2) + le32(20) + le32(0) + le32(0) + le32(4) +
                       le32(0) + bgr + rle4,
                   Format::bmp,
                   5,
                   3,
                   4,
                   {0, 0, 3, 3, 3, 3, 0, 1, 2, 2, 1, 2, 1, 2, 1},
                   {kBlack, kBlue, kGreen, kRed}});
  // Two planes and a mask plane (skipped); ByteRun1 with a run of zeros from the end of the
  // first row into the second; an odd-sized chunk before the BODY, padded.
  const std::string bmhd =
      be16(5) + be16(2) + be32(0) + hex("02 01 01 00") + be16(0) + hex("01 01") + be16(5) + be16(2);
  const std::string rgb = hex("00 00 00  00 00 aa  00 aa 00  aa 00 00");
  const std::string ilbm = "ILBM" + chunk("BMHD", bmhd) + chunk("CMAP", rgb) +
                           chunk("ANNO", "odd") +
                           chunk("BODY", hex("04 58 00 30 00 f8 fc 00 01 f8 00"));
  cases.push_back({"ilbm-mask-plane-run-across-rows-odd-chunk",
                   "FORM" + be32(static_cast<std::uint32_t>(ilbm.size())) + ilbm,
                   Format::ilbm,
                   5,
                   2,
                   2,
                   {0, 1, 2, 3, 1, 0, 0, 0, 0, 0},
                   {kBlack, kBlue, kGreen, kRed}});
  // A byte a pixel, rows padded to even; masking 2 makes colour 2 transparent.
  const std::string pbm_header =
      be16(3) + be16(2) + be32(0) + hex("08 02 00 00") + be16(2) + hex("01 01") + be16(3) + be16(2);
  const std::string pbm = "PBM " + chunk("BMHD", pbm_header) +
                          chunk("CMAP", hex("00 00 00  00 00 aa  00 aa 00")) +
                          chunk("BODY", hex("01 02 00 07  02 02 01 09"));
  cases.push_back({"pbm-transparent-colour-odd-width",
                   "FORM" + be32(static_cast<std::uint32_t>(pbm.size())) + pbm,
                   Format::pbm,
                   3,
                   2,
                   8,
                   {1, 2, 0, 2, 2, 1},
                   {kBlack, kBlue, {0, 0xAA, 0, 0}}});
  // No global table: a 2 x 2 picture at (1, 1) of a 4 x 3 screen, with a local table whose
  // colour 1 is transparent, which the rest of the screen takes. Its LZW codes (3 bits): clear,
  // 0, 1, clear, 1, 0, end.
  cases.push_back({"gif-local-table-small-picture",
                   "GIF89a" + le16(4) + le16(3) + hex("00 00 00") + hex("21 f9 04 01 00 00 01 00") +
                       hex("2c") + le16(1) + le16(1) + le16(2) + le16(2) + hex("80") +
                       hex("aa 00 00  00 00 aa") + hex("02 03 44 18 14 00 3b"),
                   Format::gif,
                   4,
                   3,
                   1,
                   {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1},
                   {kRed, {0, 0, 0xAA, 0}}});
  // 8 bits, lines of 4 bytes for 3 pixels: one run covers the first line's padding and the
  // second line's first two pixels.
  std::string pcx = hex("0a 05 01 08") + le16(0) + le16(0) + le16(2) + le16(1) +
                    std::string(53, '\0') + hex("01") + le16(4) + le16(1);
  pcx.resize(128, '\0');
  pcx += hex("01 02 03 c3 00 02 00") + hex("0c 00 00 00  00 00 aa  00 aa 00  aa 00 00") +
         std::string(252 * 3, '\0');
  cases.push_back({"pcx-run-across-lines",
                   pcx,
                   Format::pcx,
                   3,
                   2,
                   8,
                   {1, 2, 3, 0, 0, 2},
                   {kBlack, kBlue, kGreen, kRed}});
  return cases;
}

TEST(Decode, BuiltPicturesShowWhatTheyHold) {
  for (const Built& c : built()) {
    SCOPED_TRACE(c.name);
    const auto decoded = convert::decode(c.bytes);
    ASSERT_TRUE(std::holds_alternative<convert::Picture>(decoded))
        << std::get<std::string>(decoded);
    const convert::Picture& picture = std::get<convert::Picture>(decoded);
    EXPECT_EQ(picture.format, c.format);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    EXPECT_EQ(picture.bits_per_pixel, c.bits);
    EXPECT_EQ(picture.indices, c.indices);
    ASSERT_GE(picture.palette.size(), c.palette.size());
    EXPECT_TRUE(std::equal(c.palette.begin(), c.palette.end(), picture.palette.begin()));
    ASSERT_EQ(picture.rgba.size(), c.indices.size() * 4);
    for (std::size_t i = 0; i < c.indices.size(); ++i) {
      const Rgba& colour = picture.palette[c.indices[i]];
      EXPECT_TRUE(
          std::equal(colour.begin(), colour.end(), picture.rgba.begin() + static_cast<long>(i * 4)))
          << "pixel " << i;
    }
  }
}

// A written file, changed.
std::string cut_to_half(std::string bytes) { return bytes.substr(0, bytes.size() / 2); }

void put_be32(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 4, be32(v));
}
void put_be16(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 2, be16(v));
}
void put_le16(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 2, le16(v));
}
void put_le32(std::string& bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 4, le32(v));
}

std::string png_sized(std::string png, std::uint32_t width, std::uint32_t height) {
  put_be32(png, 16, width);
  put_be32(png, 20, height);
  return png;
}

struct Refusal {
  const char* name;
  const char* command;  // writes file.out from grid.ppm, or none
  std::string (*make)(std::string written);
  const char* words;  // in the message
};

const char* const kNotAPicture =
    "not a picture of a kind that GLYPHCUT reads (PNG, GIF, BMP, LBM or PCX)";
const char* const kSquare =
    "has 60000 x 60000 pixels, more than GLYPHCUT takes (at most 16384 on a side and 16777216 in "
    "all)";

const Refusal kRefusals[] = {
    {"empty", nullptr, [](std::string) { return std::string(); }, kNotAPicture},
    {"random-bytes", nullptr,
     [](std::string) {
       std::mt19937 random(17);
       std::string bytes(4096, '\0');
       for (char& byte : bytes) byte = static_cast<char>(random());
       bytes[0] = 'R';
       return bytes;
     },
     kNotAPicture},
    {"png-cut-short", "pnmtopng grid.ppm", cut_to_half, "the PNG ends before its pixels do"},
    {"gif-cut-short", "ppmtogif grid.ppm", cut_to_half, "the GIF ends before its pixels do"},
    {"bmp-cut-short", "ppmtobmp -bpp 24 grid.ppm", cut_to_half,
     "the BMP ends before its pixels do"},
    {"rle8-cut-short", "convert grid.ppm -type Palette -compress RLE BMP3:-", cut_to_half,
     "the BMP ends before its pixels do"},
    {"ilbm-cut-short", "ppmtoilbm grid.ppm", cut_to_half, "the ILBM ends before its pixels do"},
    {"pcx24-cut-short", "ppmtopcx -24bit grid.ppm", cut_to_half,
     "the PCX ends before its pixels do"},
    {"pcx8-cut-short", "ppmtopcx -8bit grid.ppm", cut_to_half,
     "the PCX is damaged: it has no 256-colour palette at its end (is it cut short?)"},
    {"png-damaged-pixels", "pnmtopng grid.ppm",
     [](std::string png) {
       const std::size_t idat = png.find("IDAT");
       std::fill_n(png.begin() + static_cast<long>(idat + 6), 8, '\xff');
       return png;
     },
     "the PNG is damaged: "},
    {"png-60000-square", "pnmtopng grid.ppm",
     [](std::string png) { return png_sized(png, 60000, 60000); }, kSquare},
    {"png-side-too-long", "pnmtopng grid.ppm",
     [](std::string png) { return png_sized(png, 16385, 1); },
     "the PNG has 16385 x 1 pixels, more than GLYPHCUT takes"},
    {"png-too-many-pixels", "pnmtopng grid.ppm",
     [](std::string png) { return png_sized(png, 4097, 4096); },
     "the PNG has 4097 x 4096 pixels, more than GLYPHCUT takes"},
    {"png-too-little-data", "pnmtopng grid.ppm",
     [](std::string png) { return png_sized(png, 16384, 1024); },
     "bytes of pixel data cannot hold 16384 x 1024 pixels"},
    {"png-no-pixels", "pnmtopng grid.ppm", [](std::string png) { return png_sized(png, 0, 11); },
     "the PNG has no pixels (0 x 11 pixels)"},
    {"gif-60000-square", "ppmtogif grid.ppm",
     [](std::string gif) {
       put_le16(gif, 6, 60000);
       put_le16(gif, 8, 60000);
       return gif;
     },
     kSquare},
    {"bmp-60000-square", "ppmtobmp -bpp 8 grid.ppm",
     [](std::string bmp) {
       put_le32(bmp, 18, 60000);
       put_le32(bmp, 22, 60000);
       return bmp;
     },
     kSquare},
    {"ilbm-60000-square", "ppmtoilbm grid.ppm",
     [](std::string ilbm) {
       const std::size_t at = ilbm.find("BMHD") + 8;
       put_be16(ilbm, at, 60000);
       put_be16(ilbm, at + 2, 60000);
       return ilbm;
     },
     kSquare},
    {"pcx-60000-square", "ppmtopcx -8bit grid.ppm",
     [](std::string pcx) {
       put_le16(pcx, 8, 59999);
       put_le16(pcx, 10, 59999);
       return pcx;
     },
     kSquare},
    {"pcx-2-bits", "ppmtopcx -8bit grid.ppm",
     [](std::string pcx) {
       pcx[3] = 2;
       return pcx;
     },
     "the PCX stores 2 bits a pixel in 1 plane, which GLYPHCUT does not read"},
    {"ilbm-ham", "ppmtoilbm -ham6 grid.ppm", [](std::string ilbm) { return ilbm; },
     "the ILBM is a HAM picture"},
    {"ilbm-24-planes", "ppmtoilbm -24force grid.ppm", [](std::string ilbm) { return ilbm; },
     "the ILBM has 24 bit planes, and GLYPHCUT reads 1 to 8"},
};

TEST(Decode, RefusesWithWordsThatSayWhy) {
  const Scratch scratch(kEga6, Alpha::opaque);
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    const std::string written = c.command != nullptr ? scratch.run(c.command) : "";
    const auto decoded = convert::decode(c.make(written));
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
    EXPECT_NE(std::get<std::string>(decoded).find(c.words), std::string::npos)
        << std::get<std::string>(decoded);
  }
}

}  // namespace
