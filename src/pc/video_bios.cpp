/*
 * Carries out the video functions that a program calls through its registers, on text memory or on
 * the EGA planes. set_mode chooses between the two, and drawing and scrolling then branch on
 * graphics(). Teletype output draws at row_ and column_, advances them, and goes through line_feed
 * to scroll_up at the bottom of the screen. Mode sets and cursor movement raise generation_;
 * palette changes do not.
 */
#include "pc/video_bios.h"

#include "pc/font8x14.h"
#include "pc/machine.h"

namespace pc {
namespace {

// Each cell is a character byte followed by its attribute. Row 1, column 2 is at B8000h + 2 * 82 =
// B80A4h.
constexpr std::uint32_t kTextBase = 0xB8000;
constexpr std::uint8_t kTextAttribute = 0x07;  // light grey on black
constexpr int kGraphicsRows = kScreenHeight / kCharHeight;

}  // namespace

// has_ega must agree with the machine: where it is true, ega() is dereferenced without a further
// test.
VideoBios::VideoBios(Machine& machine, bool has_ega) : machine_(machine), has_ega_(has_ega) {}

void VideoBios::service(CpuRegs& r) {
  switch (r.ah()) {
    case kVideoSetMode:
      set_mode(r.al());
      break;
    case kVideoSetCursor:
      set_cursor(r.dh(), r.dl());
      break;
    case kVideoGetCursor:  // position and shape
      r.dx = CpuRegs::word(static_cast<std::uint8_t>(row_), static_cast<std::uint8_t>(column_));
      // The shape is a constant, as no function handled here changes it.
      r.cx = 0x0B0C;
      break;
    case kVideoTeletype:
      teletype(r.al(), r.bl());
      break;
    case kVideoGetMode:
      r.ax = CpuRegs::word(kTextColumns, mode_);
      r.bx &= 0x00FF;  // page 0
      break;
    case kVideoPalette:
      if (!has_ega_) break;
      if (r.al() == kPaletteSetOne) {
        machine_.ega()->set_palette(r.bl(), r.bh());
      } else if (r.al() == kPaletteSetAll) {  // the border is not shown
        for (std::uint8_t i = 0; i < 16; ++i) {
          machine_.ega()->set_palette(i, machine_.memory().read((FarPtr{r.es, r.dx} + i).linear()));
        }
      }
      break;
    case kVideoAlternateSelect:
      // Without an EGA the registers come back unchanged, which tells the caller that there is
      // none.
      if (has_ega_ && r.bl() == kAlternateEgaInfo) {
        r.bx = 0x0003;  // colour monitor, 256 KiB
        r.cx = 0x0009;  // no feature bits, enhanced colour display
      }
      break;
    default:  // functions nobody here calls
      break;
  }
}

void VideoBios::set_mode(std::uint8_t mode_byte) {
  // 83h is mode 03h with memory kept; 03h alone clears it.
  const auto mode = static_cast<std::uint8_t>(mode_byte & ~kModeKeepMemory);
  const bool clear = (mode_byte & kModeKeepMemory) == 0;
  // A refused mode changes nothing, not even the cursor or the generation. This test also ensures
  // that graphics() implies an EGA.
  if (mode != kModeText && !(mode == kModeEgaHigh && has_ega_)) return;  // modes it lacks
  // Must come before the lines below, while the old mode and its picture are still in place.
  machine_.before_mode_set(mode);
  mode_ = mode;
  if (has_ega_) machine_.ega()->reset_for_mode(mode, clear);
  if (mode == kModeText && clear) {
    for (std::uint32_t i = 0; i < kTextColumns * kTextRows; ++i) {
      machine_.memory().write(kTextBase + 2 * i, ' ');
      machine_.memory().write(kTextBase + 2 * i + 1, kTextAttribute);
    }
  }
  row_ = 0;
  column_ = 0;
  ++generation_;
  // Passes the mode without the keep bit, since the mouse compares it with the plain mode number.
  machine_.mouse().mode_changed(mode);
}

// Stores any position, even one off the screen; teletype checks the range before it draws.
void VideoBios::set_cursor(int row, int column) {
  row_ = row;
  column_ = column;
  ++generation_;
}

void VideoBios::teletype(std::uint8_t ch, std::uint8_t colour) {
  switch (ch) {
    case 0x07:  // bell
      return;
    case 0x08:  // backspace
      // Only moves: the character stays, and column 0 does not lead back to the previous row.
      if (column_ > 0) --column_;
      ++generation_;
      return;
    case 0x0A:
      line_feed();
      return;
    case 0x0D:
      column_ = 0;
      ++generation_;
      return;
    default:
      break;
  }
  if (row_ < kTextRows && column_ < kTextColumns) draw_glyph(ch, colour);
  // Wraps as soon as the last column is filled, so a character at row 24, column 79 scrolls the
  // screen at once.
  if (++column_ >= kTextColumns) {
    column_ = 0;
    line_feed();
  }
  ++generation_;
}

void VideoBios::draw_glyph(std::uint8_t ch, std::uint8_t colour) {
  if (!graphics()) {
    const std::uint32_t cell =
        kTextBase + 2u * static_cast<std::uint32_t>(row_ * kTextColumns + column_);
    machine_.memory().write(cell, ch);  // teletype keeps the cell's attribute
    return;
  }
  if (row_ >= kGraphicsRows) return;
  Ega& ega = *machine_.ega();
  const auto& glyph = kFont8x14[ch];
  // The glyph's bits in the planes of the colour, 0 in the others.
  std::uint32_t planes = 0;
  // One byte per plane: colour 5 has bits 0 and 2 set and gives 00FF00FFh.
  for (int p = 0; p < kPlanes; ++p) {
    if ((colour >> p) & 1) planes |= 0xFFu << (8 * p);
  }
  for (int line = 0; line < kCharHeight; ++line) {
    const auto offset =
        static_cast<std::uint16_t>((row_ * kCharHeight + line) * kBytesPerRow + column_);
    // The multiplication copies the glyph's byte into all four planes, and the mask keeps those of
    // the colour: 18h in colour 5 gives 00180018h. Writing every plane also replaces the old
    // picture with background 0.
    ega.set_word(offset, glyph[static_cast<std::size_t>(line)] * 0x01010101u & planes);
  }
}

void VideoBios::line_feed() {
  // The column is kept; returning to column 0 is the caller's part. On the last row the text moves
  // up instead of the cursor moving down.
  if (++row_ >= kTextRows) {
    row_ = kTextRows - 1;
    scroll_up();
  }
  ++generation_;
}

void VideoBios::scroll_up() {
  if (!graphics()) {
    Memory& memory = machine_.memory();
    constexpr std::uint32_t kRowBytes = 2 * kTextColumns;
    // Copies upward through memory. The source lies one row ahead, so each byte is read before it
    // is overwritten.
    for (std::uint32_t i = 0; i < (kTextRows - 1) * kRowBytes; ++i) {
      memory.write(kTextBase + i, memory.read(kTextBase + kRowBytes + i));
    }
    for (std::uint32_t c = 0; c < kTextColumns; ++c) {
      memory.write(kTextBase + (kTextRows - 1) * kRowBytes + 2 * c, ' ');
      memory.write(kTextBase + (kTextRows - 1) * kRowBytes + 2 * c + 1, kTextAttribute);
    }
    return;
  }
  Ega& ega = *machine_.ega();
  constexpr int kShift = kCharHeight * kBytesPerRow;
  constexpr int kVisible = kScreenHeight * kBytesPerRow;
  for (int offset = 0; offset < kVisible; ++offset) {
    // One text row is 14 * 80 = 1120 bytes per plane. The last 1120 offsets have no source on the
    // screen and become 0.
    const std::uint32_t moved =
        offset + kShift < kVisible ? ega.word(static_cast<std::uint16_t>(offset + kShift)) : 0;
    ega.set_word(static_cast<std::uint16_t>(offset), moved);
  }
}

// Expects a row and column within the screen, as it does not check them.
std::uint8_t VideoBios::text_char(int row, int column) const {
  return machine_.memory().read(kTextBase +
                                2u * static_cast<std::uint32_t>(row * kTextColumns + column));
}

std::uint8_t VideoBios::text_attribute(int row, int column) const {
  return machine_.memory().read(kTextBase +
                                2u * static_cast<std::uint32_t>(row * kTextColumns + column) + 1);
}

}  // namespace pc
