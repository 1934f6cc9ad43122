// What the user's hands do, the same in the window and in the page: one pointer that the
// desktop's mouse (or a finger) and the arrow keys both move, Space as the left button, L and
// G for the overlays, and Escape to abandon a box or to leave. Each front end only names its
// keys and its pointer's positions; what they mean is decided here, and the moves, buttons and
// keys that reach the program go through the machine's input queue.
#pragma once

#include <cstdint>

#include "pc/input.h"
#include "pc/mouse_driver.h"
#include "screen/frame.h"

namespace screen {

// The keys that mean something of their own here; any other key is `other`.
enum class Key { left, right, up, down, space, loupe, guides, escape, backspace, other };

// What a key did beyond the input it queued.
enum class Outcome {
  none,
  overlays,  // the overlays changed: draw the screen again
  abandon,   // abandon the box being pulled: the run starts again
  leave,     // Escape with no box being pulled: the run ends, nothing saved
};

class Controls {
 public:
  // A new run: the pointer starts where the new machine's driver has it, nothing is held.
  void start(const pc::MouseDriver& mouse);

  // Whether the program waits for a key: then the keys are its own, but for L and G.
  void set_key_wait(bool waits) { key_wait_ = waits; }
  [[nodiscard]] bool key_wait() const { return key_wait_; }

  // The desktop's pointer is over screen pixel x, y (already clamped to the screen). Until a key
  // moves the pointer, it goes where the desktop's pointer is; after that, the desktop's motion
  // moves it on from where the keys left it, by as much as the desktop's pointer moved, so the
  // two never jump apart. `entered` says that the desktop's pointer has just come into the
  // window: then the pointer goes where it is.
  void pointer_at(pc::Input& input, int x, int y, bool entered = false);
  // A mouse button (the driver's bit) went down or up, at the pointer as it is.
  void button(pc::Input& input, std::uint16_t bit, bool down);

  // A key went down (`repeat` for the desktop's key repeat) with Shift held or not. `bios` is
  // the key's BIOS word for a key that types no text (0 for one that does: its text comes to
  // typed()).
  Outcome key_down(pc::Input& input, Key key, bool shift, bool repeat, std::uint16_t bios);
  void key_up(pc::Input& input, Key key);
  // A character typed: the program's, unless it is one of the front end's own keys.
  void typed(pc::Input& input, char32_t c);

  [[nodiscard]] const Overlays& overlays() const { return overlays_; }
  void keep_clear(const Box& box) { overlays_.keep_clear = box; }
  // Where the pointer is headed, in screen pixels.
  [[nodiscard]] int x() const { return x_; }
  [[nodiscard]] int y() const { return y_; }

 private:
  void go(pc::Input& input, int x, int y);

  int x_ = 0, y_ = 0;                  // the pointer, as last queued
  int desktop_x_ = 0, desktop_y_ = 0;  // the desktop's pointer, as last seen
  bool desktop_seen_ = false;
  bool keyed_ = false;  // the keys moved the pointer since the desktop's pointer was followed
  std::uint16_t buttons_ = 0;
  bool key_wait_ = false;
  Overlays overlays_;
};

}  // namespace screen
