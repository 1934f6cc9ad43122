// The process: reads the host's options, builds the machine with its front end, runs the
// program on it and turns the end of the run into the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/program.h"
#include "core/script.h"
#include "host/options.h"
#include "pc/machine.h"

namespace host {

// A front end that shows the machine in a window and feeds it from the desktop's mouse and
// keyboard, or from `events` when there are any; or why no window can be had.
using WindowOpener = std::function<std::variant<std::unique_ptr<pc::FrontEnd>, std::string>(
    const Options& options, std::vector<core::ScriptEvent> events)>;

// Shows an image (RGB triples, top row first), each pixel `scale` window pixels wide (0: a size
// that suits it) and as tall, or with `tall_pixels` as tall as the cut window's 4:3 screen shows
// a pixel, in a window under `title` until the window is closed. Returns an empty string, or
// why it could not.
using ImageViewer =
    std::function<std::string(const std::string& title, const std::vector<std::uint8_t>& rgb,
                              int width, int height, int scale, bool tall_pixels)>;

// What a program of ours has besides the terminal. The headless program has `hand_over`: it
// runs the window program in this process with the same command line and returns only when
// it cannot, with why. The window program has the opener and the viewer. A build without the
// window has none of them.
struct FrontEnds {
  std::function<std::string()> hand_over;
  WindowOpener open_window;
  ImageViewer view;
  [[nodiscard]] bool window_built() const { return hand_over || open_window; }
};

// Whether the environment names a display that a window could be opened on.
bool display_named();

// Runs a command line (without the program's own name) and returns the exit status.
int run(const std::vector<std::string>& args, const FrontEnds& front_ends);

// A process's main: run() over argv, with a fault of ours reported as one.
int process_main(int argc, char** argv, const FrontEnds& front_ends);

}  // namespace host
