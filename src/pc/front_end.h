// The seam between the machine and whatever shows it and feeds it: a window, or a script.
//
// A front end reads the adapter (planes, palette registers, mode), the text screen and the
// mouse driver's cursor; it feeds mouse motion, buttons and keys; and the machine calls it
// whenever the program waits for input, which is also when it learns that the screen changed.
#pragma once

namespace pc {

class Machine;

enum class Wait {
  mouse,  // the program asked the mouse driver for position or buttons
  key,    // the program waits for a key and none is buffered
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Feed any input that is due into the machine. Return false when no input will ever come
  // again; a key wait then returns at once.
  virtual bool pump(Machine& machine, Wait why) = 0;

  // The picture, the palette, the mode or the cursor changed since the front end was last
  // told. Called before a pump and when the program ends.
  virtual void screen_changed(Machine& machine) { static_cast<void>(machine); }
};

}  // namespace pc
