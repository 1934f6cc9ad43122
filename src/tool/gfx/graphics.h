// The graphics library over the EGA 640 x 350 16-colour mode.
// Start-up, text-mode restore, palette loading, rectangles in copy or exclusive-or mode, and
// the image block that getimage captures (the .ICN layout) and putimage draws back.
//
// It holds one driver, EGA/VGA, which the program links in and registers from memory; no
// driver file is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tool/platform.h"

namespace glyphcut {

// Result codes, as graphresult reports them and grapherrormsg names them.
inline constexpr std::int16_t kGrOk = 0;
inline constexpr std::int16_t kGrNotInitialised = -1;
inline constexpr std::int16_t kGrNotDetected = -2;
inline constexpr std::int16_t kGrDriverNotFound = -3;
inline constexpr std::int16_t kGrInvalidDriver = -4;
inline constexpr std::int16_t kGrInvalidMode = -10;
inline constexpr std::int16_t kGrError = -11;

inline constexpr std::int16_t kDetect = 0;       // initgraph: find the adapter first
inline constexpr std::int16_t kEgaDriver = 3;    // the one driver there is
inline constexpr std::int16_t kEgaHighMode = 1;  // 640 x 350, 16 colours

inline constexpr std::int16_t kCopyPut = 0;
inline constexpr std::int16_t kXorPut = 1;
inline constexpr std::int16_t kOrPut = 2;
inline constexpr std::int16_t kAndPut = 3;
inline constexpr std::int16_t kNotPut = 4;  // the block inverted, put in place
inline constexpr std::int16_t kSolidLine = 0;
inline constexpr std::int16_t kNormalWidth = 1;

inline constexpr std::int16_t kMaxX = kScreenWidth - 1;
inline constexpr std::int16_t kMaxY = kScreenHeight - 1;

// The driver image: "GCD" ^Z, the name "EGAVGA" padded with NULs to 8 bytes, version
// major and minor, the driver number and its highest mode.
inline constexpr std::size_t kDriverImageSize = 16;
extern const std::uint8_t EGAVGA_driver[kDriverImageSize];

struct palettetype {
  std::uint8_t size;
  std::int8_t colors[16];
};

struct linesettingstype {
  std::int16_t linestyle;
  std::uint16_t upattern;
  std::int16_t thickness;
};

struct viewporttype {
  std::int16_t left, top, right, bottom;
  std::int16_t clip;
};

// Checks a driver image in memory. Returns its driver number, or a negative code.
std::int16_t registerfarbgidriver(const void* driver);
// The last operation's code; reading it resets it to 0.
std::int16_t graphresult();
const char* grapherrormsg(std::int16_t code);

void detectgraph(std::int16_t* driver, std::int16_t* mode);
void initgraph(std::int16_t* driver, std::int16_t* mode, const char* path);
void restorecrtmode();

void setwritemode(std::int16_t mode);
void rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void setallpalette(const palettetype* palette);

std::uint16_t imagesize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void getimage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, FarPtr buf);
// Draws the image block at `bitmap` with its top-left pixel at (x, y), combining it with the
// screen by `op` (kCopyPut, kXorPut, kOrPut, kAndPut, kNotPut; any other draws nothing). What
// falls off the screen is left out.
void putimage(std::int16_t x, std::int16_t y, FarPtr bitmap, std::int16_t op);

// The state initgraph sets up.
std::int16_t getcolor();
std::int16_t getx();
std::int16_t gety();
void getlinesettings(linesettingstype* line);
void getviewsettings(viewporttype* viewport);
void getpalette(palettetype* palette);

// Puts every global of the library back to its value at program load.
void gfx_load_data();

}  // namespace glyphcut
