#include "tool/gfx/graphics.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/machine.h"

namespace glyphcut {

const std::uint8_t EGAVGA_driver[kDriverImageSize] = {
    'G', 'C', 'D', 0x1A, 'E', 'G', 'A', 'V', 'G', 'A', 0, 0, 1, 0, kEgaDriver, kEgaHighMode};

namespace {

constexpr int kVideoInterrupt = 0x10;
constexpr std::uint8_t kDriverVersion = 1;  // images of another major version are refused
constexpr std::size_t kDriverHeader = 12;   // magic and name
constexpr std::uint8_t kGraphicsMode = 0x10;
constexpr int kNoMode = -1;
constexpr int kBytesPerRow = 80;

// What the mode set loads: the CGA colours with brown, as 6-bit rgbRGB values.
constexpr std::int8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Mask for the last byte of a plane row, by (W - 1) mod 8.
constexpr std::uint8_t kLastByteMask[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// Everything the library remembers; a fresh program starts from these values.
struct GraphState {
  bool registered = false;
  std::int16_t result = kGrOk;
  bool started = false;
  int saved_mode = kNoMode;  // the mode to go back to, recorded by initgraph
  std::int16_t colour = 0;
  std::int16_t write_mode = kCopyPut;
  linesettingstype line{};
  viewporttype viewport{};
  std::int16_t x = 0, y = 0;
  std::int8_t palette[16]{};
};

GraphState g;

// The adapter to draw on, or null before initgraph.
pc::Ega* screen() { return g.started ? pc::Machine::current().ega() : nullptr; }

bool adapter_present() {
  REGS r{};
  r.h.ah = 0x12;
  r.h.bl = 0x10;  // EGA information: an EGA or VGA changes BL, anything else leaves it
  int86(kVideoInterrupt, &r, &r);
  return r.h.bl != 0x10;
}

void fail(std::int16_t* driver, std::int16_t code) {
  *driver = code;
  g.result = code;
}

void plot(pc::Ega& ega, int x, int y) {
  if (x < 0 || x > kMaxX || y < 0 || y > kMaxY) return;
  if (g.write_mode == kXorPut) {
    ega.xor_pixel(x, y, g.colour);
  } else {
    ega.set_pixel(x, y, g.colour);
  }
}

// Both end points included, each pixel once.
void horizontal_line(pc::Ega& ega, int x1, int x2, int y) {
  const int step = x1 <= x2 ? 1 : -1;
  for (int x = x1;; x += step) {
    plot(ega, x, y);
    if (x == x2) break;
  }
}

void vertical_line(pc::Ega& ega, int x, int y1, int y2) {
  const int step = y1 <= y2 ? 1 : -1;
  for (int y = y1;; y += step) {
    plot(ega, x, y);
    if (y == y2) break;
  }
}

}  // namespace

std::int16_t registerfarbgidriver(const void* driver) {
  const auto* image = static_cast<const std::uint8_t*>(driver);
  if (image == nullptr || std::memcmp(image, EGAVGA_driver, kDriverHeader) != 0 ||
      image[kDriverHeader] != kDriverVersion) {
    g.result = kGrInvalidDriver;
    return kGrInvalidDriver;
  }
  g.registered = true;
  g.result = kGrOk;
  return kEgaDriver;
}

std::int16_t graphresult() {
  const std::int16_t code = g.result;
  g.result = kGrOk;
  return code;
}

const char* grapherrormsg(std::int16_t code) {
  switch (code) {
    case kGrOk:
      return "No error";
    case kGrNotInitialised:
      return "Graphics not started";
    case kGrNotDetected:
      return "No EGA or VGA adapter found";
    case kGrDriverNotFound:
      return "Graphics driver not registered";
    case kGrInvalidDriver:
      return "Not a usable graphics driver";
    case kGrInvalidMode:
      return "Graphics mode not supported by the driver";
    case kGrError:
      return "General graphics failure";
    default:
      return "Unknown graphics error";
  }
}

void detectgraph(std::int16_t* driver, std::int16_t* mode) {
  if (!adapter_present()) {
    fail(driver, kGrNotDetected);
    return;
  }
  *driver = kEgaDriver;
  *mode = kEgaHighMode;
  g.result = kGrOk;
}

void initgraph(std::int16_t* driver, std::int16_t* mode, const char* path) {
  static_cast<void>(path);  // drivers come from memory only
  bool checked = false;
  if (*driver == kDetect) {
    if (!adapter_present()) return fail(driver, kGrNotDetected);
    checked = true;
    *driver = kEgaDriver;
    *mode = kEgaHighMode;
  }
  if (*driver != kEgaDriver) return fail(driver, kGrInvalidDriver);
  if (*mode != kEgaHighMode) return fail(driver, kGrInvalidMode);
  if (!g.registered) return fail(driver, kGrDriverNotFound);
  if (!checked && !adapter_present()) return fail(driver, kGrNotDetected);

  REGS r{};
  // A second initgraph must not take the graphics mode for the one to come back to.
  if (g.saved_mode == kNoMode) {
    r.h.ah = 0x0F;
    int86(kVideoInterrupt, &r, &r);
    g.saved_mode = r.h.al & 0x7F;
  }
  r = REGS{};
  r.h.ah = 0x00;
  r.h.al = kGraphicsMode;
  int86(kVideoInterrupt, &r, &r);

  g.started = true;
  g.colour = 15;
  g.write_mode = kCopyPut;
  g.line = {kSolidLine, 0xFFFF, kNormalWidth};
  g.viewport = {0, 0, kMaxX, kMaxY, 1};
  g.x = 0;
  g.y = 0;
  std::memcpy(g.palette, kDefaultPalette, sizeof g.palette);
  g.result = kGrOk;
}

void restorecrtmode() {
  if (g.saved_mode == kNoMode) return;
  REGS r{};
  r.h.ah = 0x00;
  r.h.al = static_cast<std::uint8_t>(g.saved_mode);
  int86(kVideoInterrupt, &r, &r);
  g.saved_mode = kNoMode;
}

void setwritemode(std::int16_t mode) {
  if (mode == kCopyPut || mode == kXorPut) g.write_mode = mode;
}

void rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  pc::Ega* ega = screen();
  if (ega == nullptr) {
    g.result = kGrNotInitialised;
    return;
  }
  horizontal_line(*ega, x1, x2, y1);
  vertical_line(*ega, x2, y1, y2);
  horizontal_line(*ega, x2, x1, y2);
  vertical_line(*ega, x1, y2, y1);
}

void setallpalette(const palettetype* palette) {
  if (!g.started) return;
  const int count = palette->size < 16 ? palette->size : 16;
  for (int i = 0; i < count; ++i) {
    if (palette->colors[i] >= 0) g.palette[i] = palette->colors[i];
  }
  for (int i = 0; i < 16; ++i) {
    REGS r{};
    r.h.ah = 0x10;
    r.h.al = 0x00;
    r.h.bl = static_cast<std::uint8_t>(i);
    r.h.bh = static_cast<std::uint8_t>(g.palette[i]);
    int86(kVideoInterrupt, &r, &r);
  }
}

std::uint16_t imagesize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  const std::uint32_t width = static_cast<std::uint32_t>(std::abs(x2 - x1)) + 1;
  const std::uint32_t height = static_cast<std::uint32_t>(std::abs(y2 - y1)) + 1;
  const std::uint32_t size = (width + 7) / 8 * 4 * height + 6;
  return size > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(size);
}

void getimage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, FarPtr buf) {
  const pc::Ega* ega = screen();
  if (ega == nullptr) {
    g.result = kGrNotInitialised;
    return;
  }
  if (imagesize(x1, y1, x2, y2) == 0xFFFF) return;  // no block that large; the caller refuses
  const int left = x1 < x2 ? x1 : x2;
  const int top = y1 < y2 ? y1 : y2;
  const int width = std::abs(x2 - x1) + 1;
  const int height = std::abs(y2 - y1) + 1;
  const int bytes = (width + 7) / 8;
  const std::uint8_t last_mask = kLastByteMask[(width - 1) % 8];
  const int shift = left & 7;

  std::vector<std::uint8_t> block;
  block.reserve(4 + 4u * static_cast<std::size_t>(bytes * height));
  for (const int value : {width - 1, height - 1}) {
    block.push_back(static_cast<std::uint8_t>(value));
    block.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  for (int y = top; y < top + height; ++y) {
    // No clipping: addresses wrap within the plane as the adapter's would.
    const auto row = static_cast<std::uint16_t>(y * kBytesPerRow + (left >> 3));
    for (int plane = 3; plane >= 0; --plane) {
      for (int k = 0; k < bytes; ++k) {
        const unsigned high = ega->plane_byte(plane, static_cast<std::uint16_t>(row + k));
        const unsigned low = ega->plane_byte(plane, static_cast<std::uint16_t>(row + k + 1));
        auto value = static_cast<std::uint8_t>(high << shift | low >> (8 - shift));
        if (k == bytes - 1) value &= last_mask;
        block.push_back(value);
      }
    }
  }
  pc::Machine::current().memory().from_host(buf, block.data(),
                                            static_cast<std::uint32_t>(block.size()));
}

std::int16_t getcolor() { return g.colour; }
std::int16_t getx() { return g.x; }
std::int16_t gety() { return g.y; }
void getlinesettings(linesettingstype* line) { *line = g.line; }
void getviewsettings(viewporttype* viewport) { *viewport = g.viewport; }
void getpalette(palettetype* palette) {
  palette->size = 16;
  std::memcpy(palette->colors, g.palette, sizeof g.palette);
}

void gfx_load_data() { g = GraphState{}; }

}  // namespace glyphcut
