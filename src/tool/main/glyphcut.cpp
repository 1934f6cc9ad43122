/*
 * Takes one capture from the command line to an exit status. main checks for a mouse, switches to
 * graphics, loads the picture, gets a box from select_area and passes it to capture_icon, and each
 * step relies on the one before it. Both the picture's name and the icon's name come from the same
 * argument through make_file_name. Once graphics are on, a way out through main restores text mode
 * first, except where capture_icon has already done so.
 */
#include "tool/main/glyphcut.h"

#include <cstring>

#include "tool/ega/ega.h"
#include "tool/gfx/graphics.h"
#include "tool/main/capture.h"
#include "tool/main/cp437_text.h"
#include "tool/main/selection.h"
#include "tool/mouse/mouse.h"
#include "tool/pcx/pcx.h"
#include "tool/platform.h"

namespace glyphcut {
namespace {

constexpr Cp437Text kUsage[] = {
    "╒════════════════════════════════════════════════════════════════╕\n",
    "│       PCX to Zephyrix ICON Format Converter - Version 1.0      │\n",
    "╞════════════════════════════════════════════════════════════════╡\n",
    "│ Format:  GLYPHCUT <Filename.PCX>                               │\n",
    "├────────────────────────────────────────────────────────────────┤\n",
    "│ The specified picture will be displayed on your screen and the │\n",
    "│ mouse cursor will appear. At this time,  pull a box around the │\n",
    "│ area of the picture you want to make into an icon. Release the │\n",
    "│ mouse button when you are satisified with the icon size, the   │\n",
    "│ the program will return to the DOS prompt. The icon will be the│\n",
    "│ name of the .PCX file but with the .ICN extention.             │\n",
    "├────────────────────────────────────────────────────────────────┤\n",
    "│ GLYPHCUT cuts icons for 16-colour EGA programs out of PCX      │\n",
    "│ pictures. Copyright (c) 2026 the GLYPHCUT developers.          │\n",
    "├────────────────────────────────────────────────────────────────┤\n",
    "│ Free software under the MIT licence: use, copy, change and     │\n",
    "│ share it freely. It comes without warranty of any kind; the    │\n",
    "│ LICENSE file that comes with it has the full terms.            │\n",
    "├────────────────────────────────────────────────────────────────┤\n",
    "│ Found a fault? Report it on the GLYPHCUT project's issue       │\n",
    "│ tracker with the picture and the command line that you used,   │\n",
    "│ and say what you saw and what you expected to see.             │\n",
    "└────────────────────────────────────────────────────────────────┘\n",
};

constexpr Cp437Text kClosingTop{"\n╒══════════════════════════════════════════════════════════╕\n"};
// This text is a printf format, unlike its two neighbours. %12s pads a short name on the left, so
// PIC.ICN gets five spaces, while a name over 12 characters pushes the right border outwards.
constexpr Cp437Text kClosingMiddle{"│ The area you select has been saved to [%12s]     │\n"};
constexpr Cp437Text kClosingBottom{
    "╘══════════════════════════════════════════════════════════╛\n"};

}  // namespace

void load_program() {
  mouse_load_data();
  gfx_load_data();
  ega_load_data();
  pcx_load_data();
  capture_load_data();
}

// Looks for the dot only after the last '/', so dots in directory names do not count:
// "../art/pic.v2.pcx" with "ICN" gives "../art/pic.ICN". A name without a dot is kept whole. dest
// must not overlap source or ext, because the parts are copied with memcpy.
bool make_file_name(std::span<char> dest, const char* source, const char* ext) {
  const char* last_component = std::strrchr(source, '/');
  last_component = last_component != nullptr ? last_component + 1 : source;
  const char* dot = std::strchr(last_component, '.');
  // Counted from the start of source, so the directory part stays in the result.
  const std::size_t base =
      dot != nullptr ? static_cast<std::size_t>(dot - source) : std::strlen(source);
  const std::size_t ext_length = std::strlen(ext);
  if (dest.empty()) return false;
  // The two ones are the dot and the closing NUL: "pic" with "ICN" needs 3 + 1 + 3 + 1 = 8 bytes,
  // and a dest of exactly 8 is enough.
  if (base + 1 + ext_length + 1 > dest.size()) {
    dest[0] = '\0';
    return false;
  }
  std::memcpy(dest.data(), source, base);
  dest[base] = '.';
  std::memcpy(dest.data() + base + 1, ext, ext_length + 1);
  return true;
}

void print_usage() {
  for (const auto& line : kUsage) printf("%s", line.bytes);
}

int main(int argc, char** argv) {
  if (argc <= 1) {
    print_usage();
    return kExitOk;
  }

  if (mouse_present() == 0) {
    restorecrtmode();
    printf("[ NOT MOUSE INSTALLED ] - [ EXITING ]\n");
    return kExitFailure;
  }

  printf("[ LOADING IMAGE ] - [ PLEASE WAIT ]\n");
  start_graphics();

  static char pcx_name[kFileNameSize];
  // Starts as a failure, so a name that is too long takes the same exit as a failed load.
  std::uint16_t loaded = 2;
  if (make_file_name(pcx_name, argv[1], "PCX")) {
    loaded = load_pcx(pcx_name);
  } else {
    printf("File name too long [%s]\n", argv[1]);
  }
  if (loaded != 0) {
    restorecrtmode();
    printf("[ FAILED TO LOAD PCX IMAGE ]\n");
    exit(kExitFailure);
  }

  mouse_show();
  // Mode 1 is exclusive-or drawing. select_area depends on it: drawing the same rectangle twice
  // brings the picture's pixels back.
  setwritemode(1);

  const Selection selection = select_area();
  const CaptureOutcome outcome = capture_icon(selection, argv[1]);
  // For this outcome capture_icon has already restored text mode, printed its message and reset
  // the mouse.
  if (outcome == CaptureOutcome::too_large) return kExitFailure;

  mouse_call(kMouseSoftwareReset);
  restorecrtmode();

  if (outcome != CaptureOutcome::saved) {
    print_capture_failure(outcome);
    return kExitFailure;
  }
  static char shown_name[kFileNameSize];
  // The result needs no check: capture_icon built the same name in a buffer of the same size.
  make_file_name(shown_name, argv[1], "ICN");
  printf("%s", kClosingTop.bytes);
  printf(kClosingMiddle.bytes, shown_name);
  printf("%s", kClosingBottom.bytes);
  return kExitOk;
}

}  // namespace glyphcut
