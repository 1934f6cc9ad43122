#include "tool/ega/ega.h"

#include <algorithm>

#include "tool/ega/palette.h"
#include "tool/gfx/graphics.h"
#include "tool/main/glyphcut.h"
#include "tool/pcx/pcx.h"

namespace glyphcut {

std::array<std::uint16_t, kScreenHeight> row_offset{};

namespace {

constexpr std::uint8_t kAllPlanes = 0x0F;

void bios_set_mode(std::uint8_t mode) {
  REGS r{};
  r.h.ah = kVideoSetMode;
  r.h.al = mode;  // without kModeKeepMemory: the BIOS clears video memory
  int86(kVideoInterrupt, &r, &r);
}

// Copies `count` bytes from a picture block into video memory at `offset`. The source is
// stepped with huge_add so that a slice longer than what one pointer reaches stays inside its
// block, and nothing is written past the end of the 64 KiB window.
void copy_to_video(FarPtr src, std::uint16_t offset, std::uint32_t count) {
  count = std::min<std::uint32_t>(count, 0x10000u - offset);
  constexpr std::uint32_t kChunk = 0x8000;
  while (count > 0) {
    const std::uint32_t n = std::min(count, kChunk);
    memcpy(MK_FP(kVideoSegment, offset), src, static_cast<std::uint16_t>(n));
    src = huge_add(src, n);
    offset = static_cast<std::uint16_t>(offset + n);
    count -= n;
  }
}

}  // namespace

void ega_load_data() { row_offset.fill(0); }

void huge_fill(FarPtr p, std::uint8_t value, std::uint32_t count) {
  constexpr std::uint32_t kChunk = 0x8000;
  while (count > 0) {
    const std::uint32_t n = std::min(count, kChunk);
    memset(p, value, static_cast<std::uint16_t>(n));
    p = huge_add(p, n);
    count -= n;
  }
}

void start_graphics() {
  registerfarbgidriver(EGAVGA_driver);
  std::int16_t code = graphresult();
  if (code < 0) {
    printf("Graphics error %d: %s", code, grapherrormsg(code));
    exit(kExitNoGraphics);
  }
  std::int16_t driver = 0;
  std::int16_t mode = 0;
  detectgraph(&driver, &mode);
  if (driver < 0) {
    puts("No graphics card");
    exit(kExitNoGraphics);
  }
  driver = kEgaDriver;
  mode = kEgaHighMode;
  initgraph(&driver, &mode, "");
  code = graphresult();
  if (code < 0) {
    printf("Graphics error %d: %s", code, grapherrormsg(code));
    exit(kExitNoGraphics);
  }
  set_ega_mode();
}

void set_ega_mode() {
  for (int r = 0; r < kScreenHeight; ++r)
    row_offset[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(r * kBytesPerRow);
  bios_set_mode(kModeEgaHigh);
}

void set_text_mode() { bios_set_mode(kModeText); }

void set_map_mask(std::uint16_t mask) {
  outportb(kSequencerIndex, kMapMaskRegister);
  outportb(kSequencerData, static_cast<unsigned char>(mask));
}

void put_planar_row(FarPtr src, std::uint16_t count, std::uint16_t row) {
  if (row >= kScreenHeight) return;
  const std::uint16_t d = row_offset[row];
  for (int k = 0; k < kPlanes; ++k) {
    set_map_mask(static_cast<std::uint16_t>(1u << k));
    copy_to_video(huge_add(src, std::uint32_t{count} * static_cast<std::uint32_t>(k)), d, count);
  }
  set_map_mask(kAllPlanes);
}

void show_mono_image(FarPtr image) {
  // The Map Mask is still 0Fh from the mode set: each byte lands in all four planes, so a set
  // bit is colour 15 and a clear bit colour 0.
  const int rows = std::min<int>(pcx_height, kScreenHeight);
  for (int r = 0; r < rows; ++r) {
    copy_to_video(huge_add(image, std::uint32_t{pcx_line_bytes} * static_cast<std::uint32_t>(r)),
                  static_cast<std::uint16_t>(r * kBytesPerRow), pcx_line_bytes);
  }
}

void show_planar_image(FarPtr image) {
  std::uint8_t palette[16];
  const int count = pcx_planes >= 5 ? 16 : 1 << pcx_planes;
  pcx_palette_to_ega(palette, pcx_header.colormap, static_cast<std::uint16_t>(count));
  set_ega_palette(palette, static_cast<std::int16_t>(count));

  const std::uint32_t row_bytes = std::uint32_t{pcx_planes} * pcx_line_bytes;
  FarPtr p = image;
  for (std::uint32_t r = 0; r < pcx_height; ++r) {
    put_planar_row(p, pcx_line_bytes, static_cast<std::uint16_t>(r));
    p = huge_add(p, row_bytes);
  }
}

void pixels_to_planes(FarPtr dest, FarPtr src, std::uint16_t count) {
  const std::uint16_t n = count / 8;
  for (int k = 0; k < 4; ++k) memset(dest + static_cast<std::uint32_t>(k * n), 0, n);
  // Whole bytes only: a ninth pixel would land in the next plane's string.
  for (std::uint16_t i = 0; i < n * 8; ++i) {
    const std::uint8_t pixel = src[i];
    const auto bit = static_cast<std::uint8_t>(0x80u >> (i % 8));
    for (int k = 0; k < 4; ++k) {
      if ((pixel >> k) & 1) {
        const FarPtr byte = dest + static_cast<std::uint32_t>(k * n + i / 8);
        *byte = static_cast<std::uint8_t>(*byte | bit);
      }
    }
  }
}

}  // namespace glyphcut
