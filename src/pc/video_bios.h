// The video BIOS behind interrupt 10h: mode sets (03h text, 10h 640 x 350 x 16), the text
// cursor, teletype output in both modes, palette registers, and the EGA information call by
// which programs find the adapter.
//
// Text mode keeps characters and attributes at B800h in RAM; in mode 10h the teletype draws
// the 8 x 14 font into the planes, foreground in the given colour over background 0.
#pragma once

#include <cstdint>

#include "pc/cpu_regs.h"
#include "pc/hardware.h"

namespace pc {

inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kCharHeight = 14;  // the EGA font in both modes

class Machine;

class VideoBios {
 public:
  VideoBios(Machine& machine, bool has_ega);

  void service(CpuRegs& regs);  // interrupt 10h, function in AH

  // AL of function 00h: bit 7 set keeps video memory.
  void set_mode(std::uint8_t mode);
  [[nodiscard]] std::uint8_t mode() const { return mode_; }
  [[nodiscard]] bool graphics() const { return mode_ == kModeEgaHigh; }

  void set_cursor(int row, int column);
  [[nodiscard]] int cursor_row() const { return row_; }
  [[nodiscard]] int cursor_column() const { return column_; }

  // Function 0Eh: BEL, BS, LF and CR act; every other byte is drawn and advances.
  void teletype(std::uint8_t ch, std::uint8_t colour);

  // The text screen of mode 03h.
  [[nodiscard]] std::uint8_t text_char(int row, int column) const;
  [[nodiscard]] std::uint8_t text_attribute(int row, int column) const;

  [[nodiscard]] std::uint64_t generation() const { return generation_; }

 private:
  void draw_glyph(std::uint8_t ch, std::uint8_t colour);
  void line_feed();
  void scroll_up();

  Machine& machine_;
  bool has_ega_;
  std::uint8_t mode_ = kModeText;
  int row_ = 0;
  int column_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
