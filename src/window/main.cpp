// glyphcut-window: the same program as glyphcut, with a window for its screen. glyphcut hands
// the process over to it when a window is wanted.
#include "disk/outputs.h"
#include "host/host.h"
#include "window/window.h"

int main(int argc, char** argv) {
  // A display that goes away ends the process at once: no new file may stay behind.
  window::on_display_lost(&disk::discard_pending_files);
  return host::process_main(argc, argv, {.open_window = &window::open, .view = &window::view});
}
