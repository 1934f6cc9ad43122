// The numbers of the PC that a program and the devices serving it must agree on: the EGA's
// 640 x 350 mode and its registers, the video BIOS's and the mouse driver's interrupts and
// function numbers. Each is written down here once: the machine's devices answer to them, and
// the program takes them all through its platform header.
#pragma once

#include <array>
#include <cstdint>

namespace pc {
inline namespace hardware {

// Interrupts.
inline constexpr int kVideoInterrupt = 0x10;
inline constexpr int kMouseInterrupt = 0x33;

// Video BIOS functions (interrupt 10h, AH) and the subfunctions used of them (AL, or BL).
enum VideoFunction : std::uint8_t {
  kVideoSetMode = 0x00,
  kVideoSetCursor = 0x02,
  kVideoGetCursor = 0x03,
  kVideoTeletype = 0x0E,
  kVideoGetMode = 0x0F,
  kVideoPalette = 0x10,
  kVideoAlternateSelect = 0x12,
};
inline constexpr std::uint8_t kPaletteSetOne = 0x00;     // AL: register BL gets BH
inline constexpr std::uint8_t kPaletteSetAll = 0x02;     // AL: 16 registers and border, ES:DX
inline constexpr std::uint8_t kAlternateEgaInfo = 0x10;  // BL: an EGA changes BL, BH, CX
inline constexpr std::uint8_t kModeKeepMemory = 0x80;    // in AL of a mode set

// Video BIOS modes (interrupt 10h, function 00h).
inline constexpr std::uint8_t kModeText = 0x03;     // 80 x 25 colour text
inline constexpr std::uint8_t kModeEgaHigh = 0x10;  // 640 x 350, 16 colours

// Mode 10h: four bit planes behind one window, a row of 80 bytes in each, rows without gaps,
// bit 7 of a byte the leftmost of its 8 pixels.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 350;
inline constexpr int kBytesPerRow = kScreenWidth / 8;
inline constexpr int kPlanes = 4;
inline constexpr std::uint16_t kVideoSegment = 0xA000;

// The palette registers that every mode set loads, as 6-bit rgbRGB values: the CGA colours,
// with brown (14h) in place of dark yellow.
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The EGA's ports: an index register selects which register the data port loads.
inline constexpr std::uint16_t kSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kSequencerData = 0x3C5;
inline constexpr std::uint16_t kGraphicsIndex = 0x3CE;
inline constexpr std::uint16_t kGraphicsData = 0x3CF;

inline constexpr std::uint8_t kMapMaskRegister = 2;  // sequencer: the planes a write reaches

// Graphics controller registers.
inline constexpr std::uint8_t kSetResetRegister = 0;        // a colour to write in place of data
inline constexpr std::uint8_t kEnableSetResetRegister = 1;  // the planes that take it
inline constexpr std::uint8_t kColorCompareRegister = 2;    // read mode 1: the colour sought
inline constexpr std::uint8_t kDataRotateRegister = 3;      // rotate count, bits 0-2; function
inline constexpr std::uint8_t kReadMapRegister = 4;         // read mode 0: the plane returned
inline constexpr std::uint8_t kModeRegister = 5;           // write mode, bits 0-1; read mode, bit 3
inline constexpr std::uint8_t kColorDontCareRegister = 7;  // read mode 1: the planes compared
inline constexpr std::uint8_t kBitMaskRegister = 8;        // the bits a write may change

// Data Rotate, bits 3-4: how written data meets the latches.
inline constexpr std::uint8_t kFunctionReplace = 0x00;
inline constexpr std::uint8_t kFunctionAnd = 0x08;
inline constexpr std::uint8_t kFunctionOr = 0x10;
inline constexpr std::uint8_t kFunctionXor = 0x18;

// Mode register.
inline constexpr std::uint8_t kWriteMode0 = 0x00;  // data, rotated, or the set/reset colour
inline constexpr std::uint8_t kWriteMode1 = 0x01;  // the latches, unchanged
inline constexpr std::uint8_t kWriteMode2 = 0x02;  // bits 0-3 of data as a colour
inline constexpr std::uint8_t kReadMode1 = 0x08;   // reads compare with a colour

// The mouse driver's button bits, as its status (function 03h) gives them in BX.
inline constexpr std::uint16_t kMouseLeftButton = 1;
inline constexpr std::uint16_t kMouseRightButton = 2;
inline constexpr std::uint16_t kMouseMiddleButton = 4;

// Mouse driver functions (interrupt 33h, AX).
enum MouseFunction : std::uint16_t {
  kMouseReset = 0x00,
  kMouseShowCursor = 0x01,
  kMouseHideCursor = 0x02,
  kMouseGetPosition = 0x03,
  kMouseSetPosition = 0x04,
  kMousePressData = 0x05,
  kMouseReleaseData = 0x06,
  kMouseHorizontalLimits = 0x07,
  kMouseVerticalLimits = 0x08,
  kMouseGraphicsCursor = 0x09,
  kMouseTextCursor = 0x0A,
  kMouseMotion = 0x0B,
  kMouseEventHandler = 0x0C,
  kMouseMickeyRatio = 0x0F,
  kMouseHideArea = 0x10,
  kMouseDoubleSpeed = 0x13,
  kMouseStateSize = 0x15,
  kMouseSaveState = 0x16,
  kMouseRestoreState = 0x17,
  kMouseSetSensitivity = 0x1A,
  kMouseGetSensitivity = 0x1B,
  kMouseSetPage = 0x1D,
  kMouseGetPage = 0x1E,
  kMouseSoftwareReset = 0x21,
  kMouseSetLanguage = 0x22,
  kMouseGetLanguage = 0x23,
  kMouseVersion = 0x24,
};

}  // namespace hardware
}  // namespace pc
