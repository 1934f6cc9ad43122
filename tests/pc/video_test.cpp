/*
 * Drives a whole Machine the way a program would, through ports, interrupt 10h, BIOS methods and
 * the A0000h window, and then checks planes, pixels, registers and text cells. The first tests set
 * up a Machine directly. The graphics controller tests start from Rig, which puts known bytes at
 * plane offsets 0 and 1. There the order matters: registers first, then a window read to load the
 * latches, then the write, because its result can depend on both. The table tests build a new Rig
 * for each case, so no register or latch state carries over.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/font8x14.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Raises interrupt 10h with a fresh register set and returns the registers as the handler left
// them, so a test can read its answer from AL or BL. AH, the high byte of ax, picks the function:
// 0x0F00 asks for the current mode, which comes back in AL.
CpuRegs call10(Machine& m, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
               std::uint16_t dx = 0) {
  CpuRegs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.interrupt(0x10, r);
  return r;
}

TEST(Ega, MapMaskWrittenThroughTheSequencerPortsSelectsThePlanes) {
  Machine m;
  m.out_port(0x3C4, 2);     // Map Mask
  m.out_port(0x3C5, 0x05);  // planes 0 and 2
  m.memory().write(0xA0000 + 100, 0xA5);
  EXPECT_EQ(m.ega()->plane_byte(0, 100), 0xA5);
  EXPECT_EQ(m.ega()->plane_byte(1, 100), 0x00);
  EXPECT_EQ(m.ega()->plane_byte(2, 100), 0xA5);
  EXPECT_EQ(m.ega()->plane_byte(3, 100), 0x00);
  m.out_port(0x3C4, 1);  // another sequencer register: not the Map Mask
  m.out_port(0x3C5, 0x0F);
  // The index port now selects register 1, so the 0Fh sent to the data port must leave the mask at
  // 5.
  EXPECT_EQ(m.ega()->map_mask(), 0x05);
}

TEST(Ega, PixelsTakeBitKFromPlaneKWithBit7Leftmost) {
  Machine m;
  Ega& ega = *m.ega();
  // A row is 640 / 8 = 80 bytes, so offset 80 is the first byte of row 1.
  ega.set_plane_byte(0, 80, 0x80);  // row 1, x = 0
  ega.set_plane_byte(3, 80, 0x81);  // x = 0 and x = 7
  // At x = 0, plane 0 gives 1 and plane 3 gives 8, making 9. At x = 7 only plane 3 has bit 0 set,
  // making 8.
  EXPECT_EQ(ega.pixel(0, 1), 9);
  EXPECT_EQ(ega.pixel(7, 1), 8);
  EXPECT_EQ(ega.pixel(1, 1), 0);
  ega.set_pixel(639, 349, 12);
  EXPECT_EQ(ega.pixel(639, 349), 12);
  // Row 349 starts at 349 * 80 = 27920, and 639 / 8 adds 79, giving 27999. Pixel 639 is the last
  // of its byte, hence bit 0, and colour 12 has bit 2 set, hence plane 2.
  EXPECT_EQ(ega.plane_byte(2, 27999), 0x01);
}

TEST(VideoBios, Mode10hClearsThePlanesLoadsTheDefaultPaletteAndEnablesAllPlanes) {
  Machine m;
  // A pixel, a palette register and the Map Mask are moved off their defaults first, so that the
  // checks below can pass only if the mode set restores them.
  m.ega()->set_pixel(5, 5, 3);
  m.ega()->set_palette(0, 0x3F);
  m.out_port(0x3C4, 2);
  m.out_port(0x3C5, 0x01);
  call10(m, 0x0010);
  EXPECT_EQ(m.ega()->pixel(5, 5), 0);
  EXPECT_EQ(m.ega()->palette_registers(), kDefaultPalette);
  EXPECT_EQ(m.ega()->map_mask(), 0x0F);
  EXPECT_EQ(call10(m, 0x0F00).al(), 0x10);
  m.ega()->set_pixel(5, 5, 3);
  call10(m, 0x0090);  // bit 7: keep video memory
  EXPECT_EQ(m.ega()->pixel(5, 5), 3);
}

TEST(VideoBios, SetsOnePaletteRegister) {
  Machine m;
  // BL holds the register number and BH the value. Register 6 is checked as well, to show that its
  // neighbour keeps its value.
  call10(m, 0x1000, 0x3E07);  // register 7 <- 3Eh
  EXPECT_EQ(m.ega()->palette(7), 0x3E);
  EXPECT_EQ(m.ega()->palette(6), 0x14);
}

TEST(VideoBios, EgaInformationAnswersOnlyWithAnAdapter) {
  Machine with;
  EXPECT_EQ(call10(with, 0x1200, 0x0010).bl(), 0x03);
  Machine without(MachineConfig{.ega = false});
  // Without an adapter BL comes back as it was passed, 10h, which is how a caller tells the two
  // machines apart.
  EXPECT_EQ(call10(without, 0x1200, 0x0010).bl(), 0x10);
  call10(without, 0x0010);
  EXPECT_EQ(call10(without, 0x0F00).al(), 0x03) << "no adapter, no graphics mode";
}

TEST(VideoBios, TeletypeDrawsTheFontInGraphicsModeOverBlack) {
  Machine m;
  VideoBios& bios = m.video_bios();
  bios.set_mode(0x10);
  // Column 3 and row 2 put the cell at x = 24, y = 28, so this pixel is (25, 29). Its colour 9
  // must give way to 7 or 0, which shows that the glyph's unset bits are painted black and not
  // skipped.
  m.ega()->set_pixel(8 * 3 + 1, 14 * 2 + 1, 9);  // inside the cell about to be drawn
  bios.set_cursor(2, 3);
  bios.teletype('A', 7);
  for (int line = 0; line < kCharHeight; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool set = (kFont8x14['A'][static_cast<std::size_t>(line)] & (0x80 >> bit)) != 0;
      EXPECT_EQ(m.ega()->pixel(24 + bit, 28 + line), set ? 7 : 0) << line << "," << bit;
    }
  }
  EXPECT_EQ(bios.cursor_column(), 4);
}

TEST(VideoBios, TeletypeWrapsAndScrollsTheGraphicsScreen) {
  Machine m;
  VideoBios& bios = m.video_bios();
  bios.set_mode(0x10);
  m.ega()->set_pixel(0, 14, 5);  // top line of text row 1
  m.ega()->set_pixel(0, 0, 4);   // row 0: scrolled away
  bios.set_cursor(24, 79);
  // The screen has 350 / 14 = 25 text rows, so wrapping past row 24 moves the picture up by 14
  // lines. The pixel at y = 14 lands at y = 0, and the bottom line comes in black.
  bios.teletype('x', 7);  // the last cell: wraps and scrolls
  EXPECT_EQ(bios.cursor_row(), 24);
  EXPECT_EQ(bios.cursor_column(), 0);
  EXPECT_EQ(m.ega()->pixel(0, 0), 5);
  EXPECT_EQ(m.ega()->pixel(0, 349), 0);
}

TEST(VideoBios, TeletypeInTextModeWritesCharactersAtB800) {
  Machine m;
  VideoBios& bios = m.video_bios();
  bios.set_mode(0x03);
  bios.set_cursor(1, 2);
  bios.teletype(0xCD, 7);
  // The carriage return goes to column 0 and the line feed down one row, so Z lands at row 2,
  // column 0.
  bios.teletype('\r', 7);
  bios.teletype('\n', 7);
  bios.teletype('Z', 7);
  EXPECT_EQ(bios.text_char(1, 2), 0xCD);
  EXPECT_EQ(bios.text_char(2, 0), 'Z');
  EXPECT_EQ(bios.text_attribute(2, 0), 0x07);
  // A text cell takes two bytes, the character first. Row 1, column 2 is cell 82, at byte 164.
  EXPECT_EQ(m.memory().read(0xB8000 + 2 * (80 + 2)), 0xCD);
}

// The graphics controller, reached as a program reaches it: ports 3C4h/3C5h and 3CEh/3CFh,
// and reads and writes through the A0000h window. The expected bytes are worked out by hand
// from the adapter's data path: rotate, set/reset, function with the latches, bit mask, map
// mask.
using Planes = std::array<std::uint8_t, 4>;  // plane 0 first

constexpr std::uint32_t kLatched = kVideoWindow;     // the byte whose read loads the latches
constexpr std::uint32_t kTarget = kVideoWindow + 1;  // the byte written
constexpr Planes kLatchedPlanes = {0x0F, 0x33, 0x55, 0xF0};  // pixels 8,12,10,14,1,5,3,7
// Differs from each latched plane, so a 99h in an expected result marks a plane that the write
// left alone.
constexpr Planes kTargetPlanes = {0x99, 0x99, 0x99, 0x99};

// Sets no video mode, so a case starts from the registers of a new Machine plus whatever it writes
// itself.
struct Rig {
  Machine m;
  Rig() {
    for (int p = 0; p < kPlanes; ++p) {
      m.ega()->set_plane_byte(p, 0, kLatchedPlanes[static_cast<std::size_t>(p)]);
      m.ega()->set_plane_byte(p, 1, kTargetPlanes[static_cast<std::size_t>(p)]);
    }
  }
  // The index must go out first, since it decides which register the data port reaches.
  void graphics(std::uint8_t index, std::uint8_t value) {
    m.out_port(kGraphicsIndex, index);
    m.out_port(kGraphicsData, value);
  }
  void map_mask(std::uint8_t mask) {
    m.out_port(kSequencerIndex, kMapMaskRegister);
    m.out_port(kSequencerData, mask);
  }
  // Gathers the bytes plane by plane. A read through the window would return a single plane or a
  // comparison, and would reload the latches.
  [[nodiscard]] Planes planes(std::uint16_t offset) const {
    Planes out{};
    for (int p = 0; p < kPlanes; ++p)
      out[static_cast<std::size_t>(p)] = m.ega()->plane_byte(p, offset);
    return out;
  }
};

struct WriteCase {
  std::string what;
  // Index and value pairs, written in this order. An empty list leaves the controller as the new
  // Machine has it.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> registers;  // graphics controller
  std::uint8_t map_mask;
  std::uint8_t data;
  Planes expected;  // of the target byte, plane 0 first
};

// Take the OR under bit mask 3Ch in plane 2: F0h OR latch 55h is F5h, the mask keeps 34h of it,
// the latch supplies 41h for the other bits, and the result is 75h. The other planes stay at 99h
// because the Map Mask is 04h.
TEST(GraphicsController, WritesCombineDataLatchesFunctionAndMasks) {
  const std::vector<WriteCase> cases = {
      {"mode set state: the byte in every plane", {}, 0x0F, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
      {"Map Mask keeps the planes it leaves out", {}, 0x05, 0xA5, {0xA5, 0x99, 0xA5, 0x99}},
      {"rotate right by 4", {{kDataRotateRegister, 4}}, 0x0F, 0x1E, {0xE1, 0xE1, 0xE1, 0xE1}},
      {"rotate right by 1", {{kDataRotateRegister, 1}}, 0x0F, 0x03, {0x81, 0x81, 0x81, 0x81}},
      {"set/reset in every plane replaces the data",
       {{kSetResetRegister, 0x05}, {kEnableSetResetRegister, 0x0F}},
       0x0F,
       0x3C,
       {0xFF, 0x00, 0xFF, 0x00}},
      {"set/reset in planes 0 and 1 only",
       {{kSetResetRegister, 0x01}, {kEnableSetResetRegister, 0x03}},
       0x0F,
       0x3C,
       {0xFF, 0x00, 0x3C, 0x3C}},
      {"AND with the latches",
       {{kDataRotateRegister, kFunctionAnd}},
       0x0F,
       0x0F,
       {0x0F, 0x03, 0x05, 0x00}},
      {"OR with the latches",
       {{kDataRotateRegister, kFunctionOr}},
       0x0F,
       0x0F,
       {0x0F, 0x3F, 0x5F, 0xFF}},
      {"XOR with the latches",
       {{kDataRotateRegister, kFunctionXor}},
       0x0F,
       0xFF,
       {0xF0, 0xCC, 0xAA, 0x0F}},
      {"rotation comes before the function",
       {{kDataRotateRegister, kFunctionXor | 4}},
       0x0F,
       0x0F,
       {0xFF, 0xC3, 0xA5, 0x00}},
      {"bit mask: the other bits come from the latches",
       {{kBitMaskRegister, 0xF0}},
       0x0F,
       0x00,
       {0x0F, 0x03, 0x05, 0x00}},
      {"OR under a bit mask in one plane: the masked bits are the latches', not the target's",
       {{kDataRotateRegister, kFunctionOr}, {kBitMaskRegister, 0x3C}},
       0x04,
       0xF0,
       {0x99, 0x99, 0x75, 0x99}},
      {"XOR of colour 15 at one pixel inverts it in every plane",
       {{kSetResetRegister, 0x0F},
        {kEnableSetResetRegister, 0x0F},
        {kDataRotateRegister, kFunctionXor},
        {kBitMaskRegister, 0x80}},
       0x0F,
       0x00,
       {0x8F, 0xB3, 0xD5, 0x70}},
      {"write mode 2: the low nibble as a colour",
       {{kModeRegister, kWriteMode2}},
       0x0F,
       0x06,
       {0x00, 0xFF, 0xFF, 0x00}},
      {"write mode 2 under a bit mask",
       {{kModeRegister, kWriteMode2}, {kBitMaskRegister, 0x0F}},
       0x0F,
       0x09,
       {0x0F, 0x30, 0x50, 0xFF}},
      {"write mode 2 ignores rotation and set/reset",
       {{kModeRegister, kWriteMode2},
        {kDataRotateRegister, 3},
        {kSetResetRegister, 0x00},
        {kEnableSetResetRegister, 0x0F}},
       0x0F,
       0x01,
       {0xFF, 0x00, 0x00, 0x00}},
      {"write mode 2 with XOR",
       {{kModeRegister, kWriteMode2}, {kDataRotateRegister, kFunctionXor}},
       0x0F,
       0x03,
       {0xF0, 0xCC, 0x55, 0xF0}},
      {"write mode 1 writes the latches, whatever the data, function and bit mask",
       {{kModeRegister, kWriteMode1},
        {kDataRotateRegister, kFunctionXor},
        {kBitMaskRegister, 0x0F}},
       0x0F,
       0x77,
       kLatchedPlanes},
      {"write mode 1 under the Map Mask",
       {{kModeRegister, kWriteMode1}},
       0x0A,
       0x77,
       {0x99, 0x33, 0x99, 0xF0}},
      {"registers the controller lacks are ignored",
       {{6, 0xFF}, {9, 0xFF}},
       0x0F,
       0x12,
       {0x12, 0x12, 0x12, 0x12}},
  };
  for (const WriteCase& c : cases) {
    Rig rig;
    for (const auto& [index, value] : c.registers) rig.graphics(index, value);
    rig.map_mask(c.map_mask);
    // Read for its side effect: it loads the latches with the four bytes at offset 0, which the
    // write below combines with its data.
    static_cast<void>(rig.m.memory().read(kLatched));
    rig.m.memory().write(kTarget, c.data);
    EXPECT_EQ(rig.planes(1), c.expected) << c.what;
    // The source byte must be unchanged, so the write reached the target alone.
    EXPECT_EQ(rig.planes(0), kLatchedPlanes) << c.what;
  }
}

TEST(GraphicsController, ReadsLoadTheLatchesAndReturnTheSelectedPlaneOrAComparison) {
  struct ReadCase {
    std::string what;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> registers;
    std::uint8_t expected;
  };
  const std::vector<ReadCase> cases = {
      {"plane 0 after a mode set", {}, 0x0F},
      {"Read Map Select 1", {{kReadMapRegister, 1}}, 0x33},
      {"Read Map Select 2", {{kReadMapRegister, 2}}, 0x55},
      {"Read Map Select 3", {{kReadMapRegister, 3}}, 0xF0},
      {"read mode 1: where colour 5 is",
       {{kModeRegister, kReadMode1}, {kColorCompareRegister, 5}},
       0x04},
      {"read mode 1: colour 7", {{kModeRegister, kReadMode1}, {kColorCompareRegister, 7}}, 0x01},
      {"read mode 1 compares only the planes kept",
       {{kModeRegister, kReadMode1}, {kColorCompareRegister, 1}, {kColorDontCareRegister, 1}},
       0x0F},
      {"read mode 1 with no plane kept matches everywhere",
       {{kModeRegister, kReadMode1}, {kColorDontCareRegister, 0}},
       0xFF},
  };
  for (const ReadCase& c : cases) {
    Rig rig;
    for (const auto& [index, value] : c.registers) rig.graphics(index, value);
    // In read mode 1 a set bit marks a pixel that matches. Colour 5 is the sixth pixel from the
    // left, hence bit 2 and 04h. With only plane 0 compared against 1, the right four pixels
    // match, giving 0Fh.
    EXPECT_EQ(rig.m.memory().read(kLatched), c.expected) << c.what;
    // Plane 0 is the lowest byte. The four latches load whichever plane is selected and in either
    // read mode.
    EXPECT_EQ(rig.m.ega()->latches(), 0xF055330Fu) << c.what;
  }
}

TEST(GraphicsController, WriteMode1CopiesAByteOfEveryPlaneThroughTheLatches) {
  Rig rig;
  rig.graphics(kModeRegister, kWriteMode1);
  // Destination first, then source. The copy has to read and write one byte at a time: if both
  // reads came first, the latches would hold offset 1 for both writes and offset 100 would receive
  // the wrong planes.
  rig.m.memory().copy({kVideoSegment, 100}, {kVideoSegment, 0}, 2);
  EXPECT_EQ(rig.planes(100), kLatchedPlanes);
  EXPECT_EQ(rig.planes(101), kTargetPlanes);
}

TEST(GraphicsController, BlockWritesGoThroughTheControllerToo) {
  Rig rig;
  rig.graphics(kDataRotateRegister, kFunctionXor);
  static_cast<void>(rig.m.memory().read(kLatched));
  const std::uint8_t data[3] = {0xFF, 0x00, 0x0F};
  // No read comes between the three writes, so they all combine with the same latches. FFh inverts
  // them, 00h reproduces them, and 0Fh flips the low four bits, as in 33h to 3Ch.
  rig.m.memory().from_host({kVideoSegment, 10}, data, 3);
  EXPECT_EQ(rig.planes(10), (Planes{0xF0, 0xCC, 0xAA, 0x0F}));
  EXPECT_EQ(rig.planes(11), kLatchedPlanes);
  EXPECT_EQ(rig.planes(12), (Planes{0x00, 0x3C, 0x5A, 0xFF}));
}

TEST(GraphicsController, AModeSetRestoresItsDefaults) {
  Rig rig;
  rig.graphics(kSetResetRegister, 0x0F);
  rig.graphics(kEnableSetResetRegister, 0x0F);
  rig.graphics(kDataRotateRegister, kFunctionXor | 3);
  rig.graphics(kModeRegister, kWriteMode2 | kReadMode1);
  rig.graphics(kReadMapRegister, 2);
  rig.graphics(kBitMaskRegister, 0x01);
  // Keeping memory leaves the rig's bytes in place, so the last read can still find plane 0's 0Fh.
  rig.m.video_bios().set_mode(kModeEgaHigh | kModeKeepMemory);
  // Reaches the planes unaltered only if set/reset, rotation, function, write mode and bit mask
  // are all back at their defaults.
  rig.m.memory().write(kTarget, 0x3C);
  EXPECT_EQ(rig.planes(1), (Planes{0x3C, 0x3C, 0x3C, 0x3C}));
  EXPECT_EQ(rig.m.memory().read(kLatched), 0x0F) << "read mode 0, plane 0";
}

}  // namespace
}  // namespace pc
