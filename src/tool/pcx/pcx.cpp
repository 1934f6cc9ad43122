#include "tool/pcx/pcx.h"

#include <algorithm>

#include "tool/ega/ega.h"

namespace glyphcut {

PcxHeader pcx_header{};
std::uint16_t pcx_width = 0;
std::uint16_t pcx_height = 0;
std::uint16_t pcx_line_bytes = 0;
std::uint8_t& pcx_planes = pcx_header.planes;

namespace {

constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint16_t kLoaded = 0;
constexpr std::uint16_t kFailed = 2;

// Monochrome blocks come from malloc while they fit its 16-bit size, 16-colour blocks from
// farmalloc.
enum class Heap { near_first, far };

// A block for the decoded picture, or false when none can be had. Sizes are computed in 64
// bits, so no header can make a request wrap to something small. A picture of size 0 needs
// no block: nothing is ever stored in it.
bool picture_block(std::uint64_t size, Heap heap, FarPtr& block) {
  block = FarPtr{};
  if (size == 0) return true;
  if (heap == Heap::near_first && size <= 0xFFFF) {
    block = malloc(static_cast<std::uint16_t>(size));
  } else if (size <= 0xFFFFFFFFu) {
    block = farmalloc(static_cast<std::uint32_t>(size));
  }
  return !block.is_null();
}

class HeaderReader {
 public:
  explicit HeaderReader(const std::uint8_t* bytes) : p_(bytes) {}
  std::uint8_t byte() { return *p_++; }
  std::uint16_t word() {
    const auto value = static_cast<std::uint16_t>(p_[0] | p_[1] << 8);
    p_ += 2;
    return value;
  }
  template <std::size_t N>
  void bytes(std::uint8_t (&out)[N]) {
    std::copy_n(p_, N, out);
    p_ += N;
  }

 private:
  const std::uint8_t* p_;
};

// Produces `run` copies of a byte: those that fit in the slice are stored, all are counted.
// Stores go through huge_add, so that a slice longer than one pointer reaches stays whole.
void produce(FarPtr dest, std::uint32_t& count, std::uint8_t value, std::uint32_t run) {
  if (count < pcx_line_bytes) {
    const std::uint32_t stored = std::min<std::uint32_t>(run, pcx_line_bytes - count);
    // A run is 63 bytes at most and huge_add leaves an offset of 30 at most: one far pointer
    // reaches all of it.
    if (stored == 1) {
      huge_add(dest, count)[0] = value;
    } else {
      memset(huge_add(dest, count), value, static_cast<std::uint16_t>(stored));
    }
  }
  count += run;
}

}  // namespace

void pcx_load_data() {
  pcx_header = PcxHeader{};
  pcx_width = 0;
  pcx_height = 0;
  pcx_line_bytes = 0;
}

PcxHeader decode_pcx_header(const std::uint8_t (&bytes)[kPcxHeaderSize]) {
  HeaderReader in(bytes);
  PcxHeader h{};
  h.manufacturer = in.byte();
  h.version = in.byte();
  h.encoding = in.byte();
  h.bits_per_pixel = in.byte();
  h.xmin = in.word();
  h.ymin = in.word();
  h.xmax = in.word();
  h.ymax = in.word();
  h.hres = in.word();
  h.vres = in.word();
  in.bytes(h.colormap);
  h.reserved = in.byte();
  h.planes = in.byte();
  h.bytes_per_line = in.word();
  h.palette_info = in.word();
  h.hscreen_size = in.word();
  h.vscreen_size = in.word();
  in.bytes(h.filler);
  return h;
}

PcxClass classify_pcx(const PcxHeader& header) {
  PcxClass kind = kPcxNone;
  if (header.planes == 1) kind = kPcxMono;
  if (header.planes == 4) kind = kPcx16;
  if (header.bits_per_pixel == 8) kind = kPcx256;
  return kind;
}

std::uint32_t read_pcx_line(FarPtr dest, FILE* file) {
  huge_fill(dest, 0, pcx_line_bytes);
  std::uint32_t count = 0;
  do {
    const auto code = static_cast<std::uint8_t>(fgetc(file));
    if ((code & 0xC0) == 0xC0) {
      const auto value = static_cast<std::uint8_t>(fgetc(file));
      produce(dest, count, value, code & 0x3Fu);  // a run of 0 produces nothing
    } else {
      produce(dest, count, code, 1);
    }
  } while (count < pcx_line_bytes);
  return count;
}

std::uint32_t read_mono_image(FarPtr dest, FILE* file) {
  std::uint32_t last = 0;
  for (std::uint32_t y = 0; y < pcx_height; ++y) {
    last = read_pcx_line(huge_add(dest, y * pcx_line_bytes), file);
  }
  return last;
}

void read_planar_image(FarPtr dest, FILE* file) {
  for (std::uint32_t y = 0; y < pcx_height; ++y) {
    for (std::uint32_t p = 0; p < pcx_planes; ++p) {
      read_pcx_line(dest, file);
      dest = huge_add(dest, pcx_line_bytes);
    }
  }
}

std::uint16_t load_pcx(const char* name) {
  FILE* file = fopen(name, "rb");
  if (file == nullptr) {
    printf("Error opening [%s]\n", name);
    return kFailed;
  }

  std::uint8_t raw[kPcxHeaderSize];
  if (fread(raw, 1, kPcxHeaderSize, file) != kPcxHeaderSize) {
    printf("Error reading [%s]\n", name);
    fclose(file);
    return kFailed;
  }
  pcx_header = decode_pcx_header(raw);
  if (pcx_header.manufacturer != kManufacturer) {
    printf("Not a PCX file.\n");
    fclose(file);
    return kFailed;
  }

  pcx_width = static_cast<std::uint16_t>(pcx_header.xmax - pcx_header.xmin + 1);
  pcx_height = static_cast<std::uint16_t>(pcx_header.ymax - pcx_header.ymin + 1);
  pcx_line_bytes = pcx_header.bytes_per_line;

  std::uint16_t status = kLoaded;
  switch (classify_pcx(pcx_header)) {
    case kPcxMono: {
      // A block of more than 64 KiB comes from the far heap and is walked with huge_add.
      FarPtr image;
      if (!picture_block(std::uint64_t{pcx_line_bytes} * pcx_height, Heap::near_first, image)) {
        printf("[ INSUFFICIENT MEMORY TO LOAD IMAGE ]\n");
        status = kFailed;
        break;
      }
      // With no line at all there is no last line to check, and nothing to draw.
      const bool drawn = pcx_height > 0 && read_mono_image(image, file) == pcx_line_bytes;
      if (drawn) show_mono_image(image);
      farfree(image);
      break;
    }
    case kPcx16: {
      FarPtr image;
      if (!picture_block(std::uint64_t{pcx_line_bytes} * pcx_height * pcx_planes, Heap::far,
                         image)) {
        printf("[ INSUFFICIENT MEMORY TO LOAD IMAGE ]\n");
        getch();
        status = kFailed;
        break;
      }
      read_planar_image(image, file);
      show_planar_image(image);
      farfree(image);
      break;
    }
    case kPcx256:
      printf("[ 256 COLOR IMAGES NOT SUPPORTED AT THIS TIME ]-[ EXITING ]\n");
      getch();
      status = kFailed;
      break;
    case kPcxNone:
      break;
  }
  fclose(file);
  return status;
}

}  // namespace glyphcut
