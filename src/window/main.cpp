// glyphcut-window: the same program as glyphcut, with a window for its screen. glyphcut hands
// the process over to it when a window is wanted.
#include "host/host.h"
#include "window/window.h"

int main(int argc, char** argv) {
  return host::process_main(argc, argv, &window::open, &window::view);
}
