// The icon capture: the selected box becomes NAME.ICN, an image block as getimage lays it
// out. The file is written whole or not at all: into a new file beside it, then renamed over
// NAME.ICN, so an existing icon survives any failure untouched.
#pragma once

#include <cstdint>

#include "tool/main/glyphcut.h"
#include "tool/main/selection.h"
#include "tool/platform.h"

namespace glyphcut {

enum class CaptureOutcome {
  saved,
  too_large,     // reported, text mode restored and the mouse reset already
  no_memory,     // no buffer for the image block
  open_failed,   // the file could not be created
  write_failed,  // a write, the close or the final rename failed
};

// The line that names the box captured, printed in text mode; the host reads the box back
// from it (core::captured_box).
inline constexpr char kCaptureLine[] =
    "AREA CAPTURED: TCOL:[%0.3d] TROW:[%0.3d] BCOL:[%0.3d] BROW:[%0.3d]\n";

extern std::uint16_t icon_size;
extern FarPtr icon_buffer;
extern char icn_path[kFileNameSize];

CaptureOutcome capture_icon(const Selection& selection, const char* argument);

// Why the icon was not saved, printed in text mode in place of the closing box.
void print_capture_failure(CaptureOutcome outcome);

void capture_load_data();

}  // namespace glyphcut
