#include "tool/main/capture.h"

#include <cstring>

#include "tool/gfx/graphics.h"
#include "tool/mouse/mouse.h"

namespace glyphcut {

std::uint16_t icon_size = 0;
FarPtr icon_buffer{};
char icn_path[kFileNameSize] = {};

namespace {

constexpr std::uint16_t kTooLarge = 0xFFFF;
constexpr int kTempNames = 100;

// The name of a new, empty file beside icn_path: its base with the extension $00 to $99.
FILE* create_temp_file(char (&temp)[kFileNameSize]) {
  std::strcpy(temp, icn_path);
  char* ext = std::strrchr(temp, '.') + 1;  // icn_path always ends in ".ICN"
  for (int i = 0; i < kTempNames; ++i) {
    ext[0] = '$';
    ext[1] = static_cast<char>('0' + i / 10);
    ext[2] = static_cast<char>('0' + i % 10);
    if (FILE* file = fopen(temp, "wbx")) return file;
  }
  return nullptr;
}

// Writes the whole block, then puts it in place of icn_path. On any failure the new file is
// removed and icn_path is as it was.
CaptureOutcome write_icon() {
  char temp[kFileNameSize];
  FILE* file = create_temp_file(temp);
  if (file == nullptr) {
    printf(" ERROR OPENING [%s]\n", icn_path);
    return CaptureOutcome::open_failed;
  }
  bool ok = fwrite(icon_buffer, icon_size, 1, file) == 1;
  ok = fclose(file) == 0 && ok;
  ok = ok && rename(temp, icn_path) == 0;
  if (!ok) remove(temp);
  return ok ? CaptureOutcome::saved : CaptureOutcome::write_failed;
}

}  // namespace

void capture_load_data() {
  icon_size = 0;
  icon_buffer = FarPtr{};
  icn_path[0] = '\0';
}

CaptureOutcome capture_icon(const Selection& s, const char* argument) {
  icon_size = imagesize(s.anchor_x, s.anchor_y, s.final_x, s.final_y);
  if (icon_size == kTooLarge) {
    restorecrtmode();
    printf("[ IMAGE SIZE IS TO LARGE ]\n");
    mouse_call(kMouseSoftwareReset);
    return CaptureOutcome::too_large;
  }

  icon_buffer = malloc(icon_size);
  if (icon_buffer.is_null()) return CaptureOutcome::no_memory;
  getimage(s.anchor_x, s.anchor_y, s.final_x, s.final_y, icon_buffer);
  // getimage leaves the block's last two bytes alone; the file carries zeros there.
  icon_buffer[icon_size - 2u] = 0;
  icon_buffer[icon_size - 1u] = 0;

  make_file_name(icn_path, argument, "ICN");  // fits: the picture's name did
  const CaptureOutcome outcome = write_icon();

  gotoxy(1, 23);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"  // "%0.3d": the 0 flag is redundant beside the precision
  printf(kCaptureLine, s.anchor_x, s.anchor_y, s.final_x, s.final_y);
#pragma GCC diagnostic pop
  return outcome;
}

void print_capture_failure(CaptureOutcome outcome) {
  switch (outcome) {
    case CaptureOutcome::no_memory:
      printf("[ INSUFFICIENT MEMORY TO CAPTURE THE ICON ] - [ NOTHING SAVED ]\n");
      break;
    case CaptureOutcome::open_failed:
      printf("[ CANNOT CREATE %s ] - [ NOTHING SAVED ]\n", icn_path);
      break;
    case CaptureOutcome::write_failed:
      printf("[ ERROR WRITING %s ] - [ NOTHING SAVED ]\n", icn_path);
      break;
    case CaptureOutcome::saved:
    case CaptureOutcome::too_large:
      break;
  }
}

}  // namespace glyphcut
