// The window front end: the machine's screen in an SDL2 window on the desktop, its mouse
// driver fed by the desktop's pointer and its keyboard by the window's keys.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/script.h"
#include "host/options.h"
#include "pc/front_end.h"

namespace window {

// Connects to the display. The window itself opens when the program first waits for input in
// graphics mode, and closes when it goes back to text mode. With `events`, they are played
// at a pace a person can follow and the desktop's pointer is not used.
std::variant<std::unique_ptr<pc::FrontEnd>, std::string> open(
    const host::Options& options, std::vector<core::ScriptEvent> events);

// Shows an image in a window of its own, each pixel `scale` window pixels wide (0: a size that
// suits the image) and as tall, or with `tall_pixels` as much taller as the cut window shows the
// screen's pixels, until the window is closed or Escape or Q is pressed. The window fits the
// desktop: a scale too large for it is lowered, and an image too large even at scale 1 is
// shrunk; stderr says so. Resized, it shows the image as large as fits with its shape kept.
// Returns an empty string, or why no window could be opened.
std::string view(const std::string& title, const std::vector<std::uint8_t>& rgb, int width,
                 int height, int scale, bool tall_pixels);

// Where the display goes away under a window, the process ends at once with status 2 and a
// line on stderr; `cleanup` runs first. It must be async-signal-safe: it runs wherever the
// program was when the display's connection broke.
void on_display_lost(void (*cleanup)() noexcept);

}  // namespace window
