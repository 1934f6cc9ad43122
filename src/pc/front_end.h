// The seam between the machine and whatever shows it and feeds it: a window, or a script.
//
// A front end reads the adapter (planes, palette registers, mode), the text screen and the
// mouse driver's cursor, and pushes mouse motion, buttons and keys into the machine's input
// queue, which delivers them at its own pace. The machine gives it a turn whenever the
// program waits for input; its answer says whether the run goes on.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

enum class Wait {
  mouse,  // the program asked the mouse driver for position or buttons
  key,    // the program waits for a key and none is buffered
};

// A front end's answer to its turn.
enum class Pump {
  go_on,          // carry on (input may have been fed)
  no_more_input,  // nothing will ever be fed again: a key wait returns at once, and a program
                  // that goes on polling the mouse is stopped
  switched_off,   // the machine is switched off (its window was closed): the run ends now
  abandoned,      // the user abandoned the box being pulled: the run ends now, to start again
  left,           // the user left (Escape with no box being pulled): the run ends now
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The program waits for input: show what changed, and push any input that came into
  // machine.input(). `idle` says that the program has polled an unchanged mouse and screen
  // for a while with nothing queued for it (or waits for a key with none to come): the front
  // end may then block until its next event, since the program would only poll again.
  virtual Pump pump(Machine& machine, Wait why, bool idle) = 0;

  // A video mode set is about to replace the screen: the last moment to show it as it is.
  virtual void before_mode_set(Machine& machine, std::uint8_t mode) {
    static_cast<void>(machine);
    static_cast<void>(mode);
  }
};

}  // namespace pc
