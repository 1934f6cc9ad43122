#include "tool/gfx/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace glyphcut {

const std::uint8_t EGAVGA_driver[kDriverImageSize] = {
    'G', 'C', 'D', 0x1A, 'E', 'G', 'A', 'V', 'G', 'A', 0, 0, 1, 0, kEgaDriver, kEgaHighMode};

namespace {

constexpr std::uint8_t kDriverVersion = 1;  // images of another major version are refused
constexpr std::size_t kDriverHeader = 12;   // magic and name
constexpr int kNoMode = -1;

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

bool adapter_present() {
  REGS r{};
  r.h.ah = kVideoAlternateSelect;
  r.h.bl = kAlternateEgaInfo;  // an EGA or VGA changes BL, anything else leaves it
  int86(kVideoInterrupt, &r, &r);
  return r.h.bl != kAlternateEgaInfo;
}

void fail(std::int16_t* driver, std::int16_t code) {
  *driver = code;
  g.result = code;
}

void graphics_register(std::uint8_t index, std::uint8_t value) {
  outportb(kGraphicsIndex, index);
  outportb(kGraphicsData, value);
}

void sequencer_register(std::uint8_t index, std::uint8_t value) {
  outportb(kSequencerIndex, index);
  outportb(kSequencerData, value);
}

// Data Rotate's function for a putimage mode; NOT puts the inverted block in place.
bool put_function(std::int16_t op, std::uint8_t* function) {
  switch (op) {
    case kCopyPut:
    case kNotPut:
      *function = kFunctionReplace;
      return true;
    case kXorPut:
      *function = kFunctionXor;
      return true;
    case kOrPut:
      *function = kFunctionOr;
      return true;
    case kAndPut:
      *function = kFunctionAnd;
      return true;
    default:
      return false;
  }
}

// Redraws the pixels of one byte of video memory that the Bit Mask selects: the read loads
// the latches, and the write combines them with the Set/Reset colour by the function.
void draw_byte(std::uint16_t offset) {
  const FarPtr byte = MK_FP(kVideoSegment, offset);
  const std::uint8_t latched = *byte;
  *byte = latched;  // Set/Reset covers every plane, so the data itself is not used
}

// Both end points included, each pixel once; what lies off the screen is skipped.
void horizontal_line(int x1, int x2, int y) {
  if (y < 0 || y > kMaxY) return;
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), static_cast<int>(kMaxX));
  if (left > right) return;
  const int first = left >> 3;
  const int last = right >> 3;
  const int row = y * kBytesPerRow;
  for (int b = first; b <= last; ++b) {
    unsigned mask = 0xFF;
    if (b == first) mask &= 0xFFu >> (left & 7);
    if (b == last) mask &= 0xFFu << (7 - (right & 7));
    if (b == first || b == last || b == first + 1) {
      graphics_register(kBitMaskRegister, static_cast<std::uint8_t>(mask));
    }
    draw_byte(static_cast<std::uint16_t>(row + b));
  }
}

void vertical_line(int x, int y1, int y2) {
  if (x < 0 || x > kMaxX) return;
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), static_cast<int>(kMaxY));
  graphics_register(kBitMaskRegister, static_cast<std::uint8_t>(0x80u >> (x & 7)));
  for (int y = top; y <= bottom; ++y) {
    draw_byte(static_cast<std::uint16_t>(y * kBytesPerRow + (x >> 3)));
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
    r.h.ah = kVideoGetMode;
    int86(kVideoInterrupt, &r, &r);
    g.saved_mode = r.h.al & ~kModeKeepMemory;
  }
  r = REGS{};
  r.h.ah = kVideoSetMode;
  r.h.al = kModeEgaHigh;
  int86(kVideoInterrupt, &r, &r);

  g.started = true;
  g.colour = 15;
  g.write_mode = kCopyPut;
  g.line = {kSolidLine, 0xFFFF, kNormalWidth};
  g.viewport = {0, 0, kMaxX, kMaxY, 1};
  g.x = 0;
  g.y = 0;
  for (std::size_t i = 0; i < 16; ++i) g.palette[i] = static_cast<std::int8_t>(kDefaultPalette[i]);
  g.result = kGrOk;
}

void restorecrtmode() {
  if (g.saved_mode == kNoMode) return;
  REGS r{};
  r.h.ah = kVideoSetMode;
  r.h.al = static_cast<std::uint8_t>(g.saved_mode);
  int86(kVideoInterrupt, &r, &r);
  g.saved_mode = kNoMode;
}

void setwritemode(std::int16_t mode) {
  if (mode == kCopyPut || mode == kXorPut) g.write_mode = mode;
}

void rectangle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (!g.started) {
    g.result = kGrNotInitialised;
    return;
  }
  // The colour comes from Set/Reset in all four planes; the function puts it in place of the
  // latched pixels or exclusive-ors it with them.
  graphics_register(kSetResetRegister, static_cast<std::uint8_t>(g.colour));
  graphics_register(kEnableSetResetRegister, 0x0F);
  graphics_register(kDataRotateRegister, g.write_mode == kXorPut ? kFunctionXor : kFunctionReplace);
  horizontal_line(x1, x2, y1);
  vertical_line(x2, y1, y2);
  horizontal_line(x2, x1, y2);
  vertical_line(x1, y2, y1);
  // Back to the state of the mode set, on which plain writes to video memory rely.
  graphics_register(kBitMaskRegister, 0xFF);
  graphics_register(kDataRotateRegister, kFunctionReplace);
  graphics_register(kEnableSetResetRegister, 0x00);
}

void setallpalette(const palettetype* palette) {
  if (!g.started) return;
  const int count = palette->size < 16 ? palette->size : 16;
  for (int i = 0; i < count; ++i) {
    if (palette->colors[i] >= 0) g.palette[i] = palette->colors[i];
  }
  for (int i = 0; i < 16; ++i) {
    REGS r{};
    r.h.ah = kVideoPalette;
    r.h.al = kPaletteSetOne;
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
  if (!g.started) {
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

  std::uint16_t at = 0;
  for (const int value : {width - 1, height - 1}) {
    buf[at++] = static_cast<std::uint8_t>(value);
    buf[at++] = static_cast<std::uint8_t>(value >> 8);
  }
  for (int y = top; y < top + height; ++y) {
    // No clipping: addresses wrap within the window as the adapter's do.
    const FarPtr row =
        MK_FP(kVideoSegment, static_cast<std::uint16_t>(y * kBytesPerRow + (left >> 3)));
    for (int plane = kPlanes - 1; plane >= 0; --plane) {
      graphics_register(kReadMapRegister, static_cast<std::uint8_t>(plane));
      unsigned high = row[0];
      for (int k = 0; k < bytes; ++k) {
        const unsigned low = row[static_cast<std::uint32_t>(k + 1)];
        auto value = static_cast<std::uint8_t>(high << shift | low >> (8 - shift));
        if (k == bytes - 1) value &= last_mask;
        buf[at++] = value;
        high = low;
      }
    }
  }
  graphics_register(kReadMapRegister, 0);
}

void putimage(std::int16_t x, std::int16_t y, FarPtr bitmap, std::int16_t op) {
  if (!g.started) {
    g.result = kGrNotInitialised;
    return;
  }
  std::uint8_t function = kFunctionReplace;
  if (!put_function(op, &function)) return;
  const int width = (bitmap[0] | bitmap[1] << 8) + 1;
  const int height = (bitmap[2] | bitmap[3] << 8) + 1;
  const int bytes = (width + 7) / 8;
  const int left = std::max(static_cast<int>(x), 0);
  const int right = std::min(x + width - 1, static_cast<int>(kMaxX));
  const int top = std::max(static_cast<int>(y), 0);
  const int bottom = std::min(y + height - 1, static_cast<int>(kMaxY));
  if (left > right || top > bottom) return;
  const int first = left >> 3;
  const int last = right >> 3;
  const unsigned invert = op == kNotPut ? 0xFF : 0x00;

  graphics_register(kDataRotateRegister, function);
  int bit_mask = -1;  // not yet known: set before the first write
  for (int row = top; row <= bottom; ++row) {
    // Offsets within the block are 16-bit, as a far pointer's are: 32-bit arithmetic wraps
    // to the same address.
    const std::uint32_t block_row =
        4 + static_cast<std::uint32_t>(row - y) * 4 * static_cast<std::uint32_t>(bytes);
    const FarPtr screen_row = MK_FP(kVideoSegment, static_cast<std::uint16_t>(row * kBytesPerRow));
    for (int i = 0; i < kPlanes; ++i) {
      const int plane = kPlanes - 1 - i;  // the block holds planes 3 to 0
      sequencer_register(kMapMaskRegister, static_cast<std::uint8_t>(1u << plane));
      const FarPtr source = bitmap + block_row + static_cast<std::uint32_t>(i * bytes);
      const auto source_byte = [&](int k) -> unsigned {
        return k >= 0 && k < bytes ? source[static_cast<std::uint32_t>(k)] : 0u;
      };
      for (int b = first; b <= last; ++b) {
        // The block's pixels for screen pixels 8b to 8b+7 begin at its pixel 8b - x; those
        // outside the block only ever meet a cleared bit of the Bit Mask.
        const int from = 8 * b - x;
        const int k = from >> 3;
        const int shift = from & 7;
        const unsigned data =
            (source_byte(k) << shift | source_byte(k + 1) >> (8 - shift)) ^ invert;
        unsigned mask = 0xFF;
        if (b == first) mask &= 0xFFu >> (left & 7);
        if (b == last) mask &= 0xFFu << (7 - (right & 7));
        if (static_cast<int>(mask) != bit_mask) {
          bit_mask = static_cast<int>(mask);
          graphics_register(kBitMaskRegister, static_cast<std::uint8_t>(mask));
        }
        const FarPtr at = screen_row + static_cast<std::uint32_t>(b);
        // The latches supply what the function combines with and the bits the mask keeps; a
        // whole byte put in place needs neither.
        if (function != kFunctionReplace || mask != 0xFF) {
          const std::uint8_t latched = *at;
          static_cast<void>(latched);
        }
        *at = static_cast<std::uint8_t>(data);
      }
    }
  }
  // Back to the state of the mode set, on which plain writes to video memory rely.
  sequencer_register(kMapMaskRegister, 0x0F);
  graphics_register(kBitMaskRegister, 0xFF);
  graphics_register(kDataRotateRegister, kFunctionReplace);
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
