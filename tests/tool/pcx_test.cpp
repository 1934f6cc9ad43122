#include "tool/pcx/pcx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/memory_drive.h"
#include "tool/ega/ega.h"
#include "tool/main/glyphcut.h"
#include "tool/pcx_fixture.h"

namespace glyphcut {
namespace {

using fixture::Bytes;
using fixture::Header;

constexpr std::uint32_t kHeapStart = 0x14000;  // where the default heap's first block lies
constexpr std::uint32_t kRamEnd = 0xA0000;
constexpr std::uint8_t kCanary = 0xA5;
constexpr std::uint32_t kPlaneSize = 0x10000;
constexpr std::uint32_t kVisible = 80 * 350;

const char* const kNoMemory = "[ INSUFFICIENT MEMORY TO LOAD IMAGE ]\n";

Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// Counts the key waits; no key ever comes, so each getch returns at once.
class KeyCounter : public pc::FrontEnd {
 public:
  pc::Pump pump(pc::Machine& machine, pc::Wait why, bool idle) override {
    static_cast<void>(machine);
    static_cast<void>(idle);
    if (why == pc::Wait::key) ++waits;
    return pc::Pump::no_more_input;
  }
  int waits = 0;
};

// A drive in memory that counts the streams opened on it.
class CountingDrive : public pc::MemoryDrive {
 public:
  using MemoryDrive::MemoryDrive;
  int open(pc::DosFile& file, const std::string& mode) override {
    const int error = MemoryDrive::open(file, mode);
    if (error == 0) ++opened;
    return error;
  }
  std::uint32_t opened = 0;
};

// What one load_pcx on a fresh machine in mode 10h leaves behind.
struct Loaded {
  std::uint16_t status = 0;
  std::string text;
  int key_waits = 0;
  std::uint32_t opened = 0;
  std::size_t still_open = 0;
  std::size_t blocks = 0;
  std::array<std::uint8_t, 16> palette{};
  std::array<Bytes, 4> planes;  // all 64 KiB of each plane
  // The RAM bytes the load changed: the lowest address and one past the highest, or 0 and 0.
  std::uint32_t ram_lo = 0;
  std::uint32_t ram_hi = 0;

  [[nodiscard]] int pixel(int x, int y) const {
    const auto offset = static_cast<std::size_t>(y * 80 + x / 8);
    int colour = 0;
    for (std::size_t p = 0; p < 4; ++p) colour |= ((planes[p][offset] >> (7 - x % 8)) & 1) << p;
    return colour;
  }
  [[nodiscard]] bool blank() const {
    return std::all_of(planes.begin(), planes.end(), [](const Bytes& plane) {
      return std::all_of(plane.begin(), plane.end(), [](auto b) { return b == 0; });
    });
  }
  // `count` bytes of `plane` from `offset` on.
  [[nodiscard]] Bytes plane_bytes(int plane, std::size_t offset, std::size_t count) const {
    const Bytes& bytes = planes[static_cast<std::size_t>(plane)];
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
  }
};

// No file at all when `file` is empty. RAM below the video window is filled with a canary
// first, so that any byte written outside the picture block shows.
Loaded load(const std::optional<Bytes>& file, const pc::MachineConfig& config = {}) {
  std::map<std::string, std::string> files;
  if (file) files["ROSE.PCX"] = std::string(file->begin(), file->end());
  CountingDrive drive(files);
  pc::Machine m(config);
  m.files().use_drive(&drive);
  const pc::UseMachine use(m);
  KeyCounter keys;
  m.attach(&keys);
  load_program();
  start_graphics();
  std::uint8_t* ram = m.memory().ram();
  std::fill(ram, ram + kRamEnd, kCanary);

  Loaded out;
  out.status = load_pcx("ROSE.PCX");
  out.text = m.console().transcript();
  out.key_waits = keys.waits;
  out.opened = drive.opened;
  out.still_open = drive.open_streams();
  out.blocks = m.heap().blocks_in_use();
  out.palette = m.ega()->palette_registers();
  for (int p = 0; p < 4; ++p) {
    Bytes& plane = out.planes[static_cast<std::size_t>(p)];
    plane.resize(kPlaneSize);
    for (std::uint32_t o = 0; o < kPlaneSize; ++o)
      plane[o] = m.ega()->plane_byte(p, static_cast<std::uint16_t>(o));
  }
  for (std::uint32_t a = 0; a < kRamEnd; ++a) {
    if (ram[a] == kCanary) continue;
    if (out.ram_hi == 0) out.ram_lo = a;
    out.ram_hi = a + 1;
  }
  m.attach(nullptr);
  return out;
}

Header mono_header(std::uint16_t bytes_per_line, std::uint16_t lines) {
  Header h;
  h.planes = 1;
  h.bytes_per_line = bytes_per_line;
  h.xmax = static_cast<std::uint16_t>(bytes_per_line * 8 - 1);
  h.ymax = static_cast<std::uint16_t>(lines - 1);
  return h;
}

// --- Header and class ---

TEST(PcxHeader, FieldsAreLittleEndianAtTheirOffsets) {
  std::uint8_t raw[kPcxHeaderSize];
  for (std::size_t i = 0; i < kPcxHeaderSize; ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
  const PcxHeader h = decode_pcx_header(raw);
  // A word at offset n reads (n + 2) << 8 | (n + 1).
  const auto word = [](int at) { return static_cast<std::uint16_t>((at + 2) << 8 | (at + 1)); };
  EXPECT_EQ(h.manufacturer, 1);
  EXPECT_EQ(h.version, 2);
  EXPECT_EQ(h.encoding, 3);
  EXPECT_EQ(h.bits_per_pixel, 4);
  EXPECT_EQ(h.xmin, word(4));
  EXPECT_EQ(h.ymin, word(6));
  EXPECT_EQ(h.xmax, word(8));
  EXPECT_EQ(h.ymax, word(10));
  EXPECT_EQ(h.hres, word(12));
  EXPECT_EQ(h.vres, word(14));
  for (int i = 0; i < 48; ++i) EXPECT_EQ(h.colormap[i], 16 + i + 1) << "colormap byte " << i;
  EXPECT_EQ(h.reserved, 65);
  EXPECT_EQ(h.planes, 66);
  EXPECT_EQ(h.bytes_per_line, word(66));
  EXPECT_EQ(h.palette_info, word(68));
  EXPECT_EQ(h.hscreen_size, word(70));
  EXPECT_EQ(h.vscreen_size, word(72));
  EXPECT_EQ(h.filler[0], 75);
  EXPECT_EQ(h.filler[53], 128);
}

TEST(PcxClass, ComesFromPlanesThenBitsPerPixel) {
  struct Case {
    std::uint8_t planes, bits;
    PcxClass kind;
  };
  const Case cases[] = {
      {1, 1, kPcxMono}, {1, 2, kPcxMono}, {1, 4, kPcxMono}, {4, 1, kPcx16},     {4, 2, kPcx16},
      {1, 8, kPcx256},  {4, 8, kPcx256},  {3, 8, kPcx256},  {0, 8, kPcx256},    {2, 1, kPcxNone},
      {3, 1, kPcxNone}, {0, 1, kPcxNone}, {8, 4, kPcxNone}, {255, 1, kPcxNone},
  };
  for (const Case& c : cases) {
    PcxHeader h{};
    h.planes = c.planes;
    h.bits_per_pixel = c.bits;
    EXPECT_EQ(classify_pcx(h), c.kind) << int{c.planes} << " planes, " << int{c.bits} << " bits";
  }
}

// --- One slice ---

TEST(PcxReadLine, DecodesOneSliceAndStoresNothingBeyondIt) {
  struct Case {
    const char* what;
    std::uint16_t line_bytes;
    Bytes codes;
    Bytes slice;
    std::uint32_t count;
    int next;  // what the file gives after the slice; -1 at its end
  };
  const Bytes run63_20 = [] {
    Bytes s(63, 0xAA);
    s.resize(80, 0xBB);
    return s;
  }();
  // clang-format off
  const Case cases[] = {
      {"C1 00 is one zero byte",            2, {0xC1, 0x00, 0x07, 0x55},       {0x00, 0x07}, 2, 0x55},
      {"C0 takes a value, produces nothing", 2, {0xC0, 0x99, 0x01, 0x02, 0x03}, {0x01, 0x02}, 2, 0x03},
      {"BF is a byte of its own",           2, {0xBF, 0x80, 0x33},             {0xBF, 0x80}, 2, 0x33},
      {"a byte above BF is a run of 1",     1, {0xC1, 0xC5, 0x09},             {0xC5},       1, 0x09},
      {"the completing run is not split",  80, {0xFF, 0xAA, 0xD4, 0xBB, 0x12}, run63_20,    83, 0x12},
      {"past the end: runs of 63 FFh",     80, {},                     Bytes(80, 0xFF),    126, -1},
      {"cut short by the end of the file",  5, {0x01, 0x02}, {0x01, 0x02, 0xFF, 0xFF, 0xFF}, 65, -1},
      {"length 0 still reads one code",     0, {0x05, 0x06},                   {},           1, 0x06},
      {"length 0 stores nothing of a run",  0, {0xC3, 0x07, 0x08},             {},           3, 0x08},
  };
  // clang-format on
  constexpr std::uint32_t kLead = 4;  // canary bytes before the slice
  constexpr std::uint32_t kRoom = 256;

  fixture::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::Machine m;
    const pc::UseMachine use(m);
    load_program();
    const std::string path = dir.write("slice.pcx", c.codes);
    FILE* file = dos::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);

    const FarPtr block = dos::farmalloc(kRoom);
    dos::memset(block, 0xEE, kRoom);
    pcx_line_bytes = c.line_bytes;
    EXPECT_EQ(read_pcx_line(block + kLead, file), c.count);
    EXPECT_EQ(dos::fgetc(file), c.next);

    Bytes expected(kRoom, 0xEE);
    std::copy(c.slice.begin(), c.slice.end(), expected.begin() + kLead);
    Bytes got(kRoom);
    m.memory().to_host(got.data(), block, kRoom);
    EXPECT_EQ(got, expected);
    dos::fclose(file);
  }
}

// --- The loader's paths ---

TEST(LoadPcx, EveryPathReportsClosesTheFileAndReleasesItsBlock) {
  const pc::MachineConfig small_heap{.heap_first_segment = 0x1400,
                                     .heap_end_segment = 0x1500};  // 4 KiB
  const auto with = [](auto change) {
    Header h;
    change(h);
    return h.bytes();
  };
  Header huge;  // ymax below ymin - 1: 65535 lines of 65535 bytes
  huge.ymin = 2;
  huge.ymax = 0;
  huge.bytes_per_line = 0xFFFF;
  Header huge_mono = huge;
  huge_mono.planes = 1;
  Bytes short_file = Header{}.bytes();
  short_file.resize(100);

  struct Case {
    const char* what;
    std::optional<Bytes> file;
    pc::MachineConfig config;
    std::string text;
    int key_waits;
    std::uint16_t status;
    std::uint32_t opened;
    int corner;  // pixel (0, 0) afterwards; -1 when text covers it
  };
  const Bytes not_pcx = with([](Header& h) { h.manufacturer = 11; });
  const Bytes deep = with([](Header& h) { h.bits_per_pixel = 8; });
  const Bytes no_class = fixture::concat(with([](Header& h) { h.planes = 2; }), Bytes(200, 0x01));
  const Bytes mono = fixture::mono_picture({{0x80, 0x00}, {0x00, 0x00}});
  const char* const k256 = "[ 256 COLOR IMAGES NOT SUPPORTED AT THIS TIME ]-[ EXITING ]\n";
  // clang-format off
  const Case cases[] = {
      {"no such file",          std::nullopt,               {}, "Error opening [ROSE.PCX]\n", 0, 2, 0, -1},
      {"100 bytes",             short_file,                 {}, "Error reading [ROSE.PCX]\n", 0, 2, 1, -1},
      {"manufacturer 11",       not_pcx,                    {}, "Not a PCX file.\n",          0, 2, 1, -1},
      {"monochrome, no memory", mono_header(80, 350).bytes(), small_heap, kNoMemory,          0, 2, 1, -1},
      {"16 colours, no memory", Header{}.bytes(),   small_heap, kNoMemory,                   1, 2, 1, -1},
      {"monochrome, 4 GiB",     huge_mono.bytes(),          {}, kNoMemory,                   0, 2, 1, -1},
      {"16 colours, 16 GiB",    huge.bytes(),               {}, kNoMemory,                   1, 2, 1, -1},
      {"256 colours",           deep,                       {}, k256,                        1, 2, 1, -1},
      {"no class",              no_class,                   {}, "",                          0, 0, 1, 0},
      {"monochrome",            mono,                       {}, "",                          0, 0, 1, 15},
      {"16 colours",            fixture::solid_picture(16, 2, 9), {}, "",                    0, 0, 1, 9},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded r = load(c.file, c.config);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.key_waits, c.key_waits);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.opened, c.opened);
    EXPECT_EQ(r.still_open, 0u) << "what was opened is closed";
    EXPECT_EQ(r.blocks, 0u);
    if (c.corner >= 0) {
      EXPECT_EQ(r.pixel(0, 0), c.corner);
    }
    if (c.corner == 0) {
      EXPECT_TRUE(r.blank());
    }
  }
}

TEST(LoadPcx, EncodingByteIsNotRead) {
  Header h;
  h.encoding = 0;
  const Loaded r =
      load(fixture::planar_picture({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}}, h));
  EXPECT_EQ(r.status, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(r.pixel(x, 0), (x + 1) % 16) << x;
}

// --- Decoding across slices and past the end of the file ---

TEST(LoadPcx, HeaderOnlyFileDecodesAsSetPixels) {
  // Every line gets two runs of 63 FFh: monochrome fails its last-line check, 16 colours
  // shows colour 15 everywhere.
  struct Case {
    std::uint8_t planes;
    int colour;
  };
  for (const Case c : {Case{1, 0}, Case{4, 15}}) {
    SCOPED_TRACE(int{c.planes});
    Header h;
    h.planes = c.planes;
    const Loaded r = load(h.bytes());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) ASSERT_EQ(r.pixel(x, y), c.colour) << x << "," << y;
    }
  }
}

TEST(LoadPcx, MonochromeIsDrawnOnlyWhenItsLastLineEndsExactly) {
  const Bytes exact1 = {0x01, 0x02, 0x03, 0x04};
  const Bytes exact2 = {0x05, 0x06, 0x07, 0x08};
  const Bytes overshoot = {0x11, 0x22, 0xC3, 0xAA};  // a run of 3 where 2 bytes remain
  const Bytes overshot = {0x11, 0x22, 0xAA, 0xAA};
  struct Case {
    const char* what;
    Bytes codes;
    std::vector<Bytes> screen;  // rows 0-2, empty when nothing is drawn
  };
  const Case cases[] = {
      {"in the last line", fixture::concat(fixture::concat(exact1, exact2), overshoot), {}},
      {"in the first line",
       fixture::concat(fixture::concat(overshoot, exact1), exact2),
       {overshot, exact1, exact2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Loaded r = load(fixture::concat(mono_header(4, 3).bytes(), c.codes));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    if (c.screen.empty()) {
      EXPECT_TRUE(r.blank());
      continue;
    }
    for (int p = 0; p < 4; ++p) {
      for (std::size_t y = 0; y < c.screen.size(); ++y)
        EXPECT_EQ(r.plane_bytes(p, y * 80, 4), c.screen[y]) << p << " " << y;
    }
  }
}

TEST(LoadPcx, RunAcrossPlaneSlicesIsCutAndTheNextSliceStartsAtTheNextCode) {
  Header h;
  h.xmax = 15;
  h.ymax = 0;
  h.bytes_per_line = 2;
  const Bytes codes = {0xC3, 0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  const Loaded r = load(fixture::concat(h.bytes(), codes));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.plane_bytes(0, 0, 3), (Bytes{0x81, 0x81, 0x00}));
  EXPECT_EQ(r.plane_bytes(1, 0, 3), (Bytes{0x02, 0x03, 0x00}));
  EXPECT_EQ(r.plane_bytes(2, 0, 3), (Bytes{0x04, 0x05, 0x00}));
  EXPECT_EQ(r.plane_bytes(3, 0, 3), (Bytes{0x06, 0x07, 0x00}));
}

// --- Sizes at the limits ---

TEST(LoadPcx, MonochromeBlockOver64KiBIsAllocatedInFull) {
  std::vector<Bytes> lines;
  for (unsigned y = 0; y < 400; ++y) lines.push_back(random_bytes(200, y));
  const Bytes file = fixture::mono_picture(lines);
  constexpr std::uint32_t kSize = 200 * 400;

  // 20000 bytes of heap would hold the size cut to 16 bits (14464), not the block.
  const Loaded small =
      load(file, {.heap_first_segment = 0x1400, .heap_end_segment = 0x1400 + 20000 / 16});
  EXPECT_EQ(small.status, 2);
  EXPECT_EQ(small.text, kNoMemory);

  const Loaded r = load(file);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.blocks, 0u);
  EXPECT_GE(r.ram_lo, kHeapStart);
  EXPECT_LE(r.ram_hi, kHeapStart + kSize);
  for (int p = 0; p < 4; ++p) {
    for (std::size_t y = 0; y < 350; ++y) {
      ASSERT_EQ(r.plane_bytes(p, y * 80, 80), Bytes(lines[y].begin(), lines[y].begin() + 80))
          << p << " " << y;
    }
    // Only the last drawn line's run-on lies below the screen; line 350 is not drawn there.
    EXPECT_EQ(r.plane_bytes(p, kVisible, 120), Bytes(lines[349].begin() + 80, lines[349].end()))
        << p;
    EXPECT_EQ(r.plane_bytes(p, kVisible + 120, 80), Bytes(80, 0)) << p;
  }
}

TEST(LoadPcx, EmptyPicturesLoadAndDrawNothing) {
  Header reversed;  // a colour map that differs from the default palette in every entry
  for (int i = 0; i < 16; ++i) {
    std::copy_n(Header{}.colormap.begin() + 3 * (15 - i), 3, reversed.colormap.begin() + 3 * i);
  }
  struct Case {
    const char* what;
    std::uint8_t planes;
    std::uint16_t bytes_per_line;
    std::uint16_t ymax;
  };
  const Case cases[] = {
      {"16 colours, no lines", 4, 80, 0xFFFF},
      {"monochrome, no lines", 1, 80, 0xFFFF},
      {"16 colours, empty lines", 4, 0, 349},
      {"monochrome, empty lines", 1, 0, 349},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Header h = reversed;
    h.planes = c.planes;
    h.bytes_per_line = c.bytes_per_line;
    h.ymin = 0;
    h.ymax = c.ymax;  // ymin - 1 gives height 0
    const Loaded r = load(fixture::concat(h.bytes(), Bytes(64, 0x01)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(r.blocks, 0u);
    EXPECT_EQ(r.ram_hi, 0u) << "RAM changed from " << r.ram_lo;
    EXPECT_TRUE(r.blank());
    // A 16-colour picture loads its palette even when it has nothing to draw.
    for (std::size_t i = 0; i < 16; ++i)
      EXPECT_EQ(r.palette[i], pc::kDefaultPalette[c.planes == 4 ? 15 - i : i]) << i;
  }
}

// Loads a 16-colour picture of random slices and expects every byte of every row in video
// memory, row y's slices at y * 80 over the rows before, up to the end of the window, and no
// byte of RAM written outside the picture block.
void expect_wide_rows_shown(std::uint16_t bytes_per_line, int rows) {
  Header h;
  h.bytes_per_line = bytes_per_line;
  h.ymax = static_cast<std::uint16_t>(rows - 1);
  std::vector<Bytes> slices;
  for (int s = 0; s < 4 * rows; ++s)
    slices.push_back(random_bytes(bytes_per_line, 100 + static_cast<unsigned>(s)));
  const Loaded r = load(fixture::encoded_picture(h, slices));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.text, "");
  EXPECT_GE(r.ram_lo, kHeapStart);
  EXPECT_LE(r.ram_hi, kHeapStart + 4u * bytes_per_line * static_cast<std::uint32_t>(rows));

  for (int p = 0; p < 4; ++p) {
    Bytes expected(kPlaneSize, 0);
    for (int y = 0; y < rows; ++y) {
      const Bytes& slice = slices[static_cast<std::size_t>(4 * y + p)];
      const std::size_t at = static_cast<std::size_t>(y) * 80;
      std::copy_n(slice.begin(), std::min<std::size_t>(slice.size(), kPlaneSize - at),
                  expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const Bytes& shown = r.planes[static_cast<std::size_t>(p)];
    std::vector<std::uint32_t> wrong;
    for (std::uint32_t o = 0; o < kPlaneSize; ++o) {
      if (shown[o] != expected[o]) wrong.push_back(o);
    }
    EXPECT_TRUE(wrong.empty()) << "plane " << p << ": " << wrong.size() << " bytes differ, offsets "
                               << wrong.front() << " to " << wrong.back();
  }
}

// Four slices of 20000 bytes are more than one pointer from huge_add reaches.
TEST(LoadPcx, RowsWiderThanOnePointerReachesAreShownInFull) { expect_wide_rows_shown(20000, 2); }

// A slice starts at an offset of up to 30 after huge_add, so one of 65535 bytes crosses the
// end of its pointer's 64 KiB.
TEST(LoadPcx, SlicesLongerThan65505BytesAreDecodedInFull) { expect_wide_rows_shown(0xFFFF, 1); }

}  // namespace
}  // namespace glyphcut
