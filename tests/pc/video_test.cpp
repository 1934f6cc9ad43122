#include <gtest/gtest.h>

#include "pc/font8x14.h"
#include "pc/machine.h"

namespace pc {
namespace {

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
  EXPECT_EQ(m.ega()->map_mask(), 0x05);
}

TEST(Ega, PixelsTakeBitKFromPlaneKWithBit7Leftmost) {
  Machine m;
  Ega& ega = *m.ega();
  ega.set_plane_byte(0, 80, 0x80);  // row 1, x = 0
  ega.set_plane_byte(3, 80, 0x81);  // x = 0 and x = 7
  EXPECT_EQ(ega.pixel(0, 1), 9);
  EXPECT_EQ(ega.pixel(7, 1), 8);
  EXPECT_EQ(ega.pixel(1, 1), 0);
  ega.xor_pixel(7, 1, 15);
  EXPECT_EQ(ega.pixel(7, 1), 7);
  ega.set_pixel(639, 349, 12);
  EXPECT_EQ(ega.pixel(639, 349), 12);
  EXPECT_EQ(ega.plane_byte(2, 27999), 0x01);
}

TEST(VideoBios, Mode10hClearsThePlanesLoadsTheDefaultPaletteAndEnablesAllPlanes) {
  Machine m;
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
  call10(m, 0x1000, 0x3E07);  // register 7 <- 3Eh
  EXPECT_EQ(m.ega()->palette(7), 0x3E);
  EXPECT_EQ(m.ega()->palette(6), 0x14);
}

TEST(VideoBios, EgaInformationAnswersOnlyWithAnAdapter) {
  Machine with;
  EXPECT_EQ(call10(with, 0x1200, 0x0010).bl(), 0x03);
  Machine without(MachineConfig{.ega = false});
  EXPECT_EQ(call10(without, 0x1200, 0x0010).bl(), 0x10);
  call10(without, 0x0010);
  EXPECT_EQ(call10(without, 0x0F00).al(), 0x03) << "no adapter, no graphics mode";
}

TEST(VideoBios, TeletypeDrawsTheFontInGraphicsModeOverBlack) {
  Machine m;
  VideoBios& bios = m.video_bios();
  bios.set_mode(0x10);
  m.ega()->set_pixel(8 * 3 + 1, 14 * 2 + 1, 9);  // inside the cell about to be drawn
  bios.set_cursor(2, 3);
  bios.teletype('A', 7);
  for (int line = 0; line < kCharHeight; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool set = (kFont8x14['A'][line] & (0x80 >> bit)) != 0;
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
  bios.teletype('\xCD', 7);
  bios.teletype('\r', 7);
  bios.teletype('\n', 7);
  bios.teletype('Z', 7);
  EXPECT_EQ(bios.text_char(1, 2), 0xCD);
  EXPECT_EQ(bios.text_char(2, 0), 'Z');
  EXPECT_EQ(bios.text_attribute(2, 0), 0x07);
  EXPECT_EQ(m.memory().read(0xB8000 + 2 * (80 + 2)), 0xCD);
}

}  // namespace
}  // namespace pc
