// Ctrl+C, SIGTERM and a closed terminal end a run cleanly: the program's run ends at its next
// wait or file change, a command stops between its steps, and nothing half written is left
// behind. A second signal ends the process at once, after removing every new file that is not
// in place yet. A closed standard output ends nothing: writes to it fail, and the run goes on.
#pragma once

#include "pc/machine.h"

namespace host {

// Installs the process's handlers; once, before any work.
void handle_signals();

// Whether a signal asked the run to end.
bool interrupted();

// While `fd` is not -1, the first signal also writes a byte to it: a front end that blocks in
// a wait of its own, which a signal does not end, reads the other end of that pipe to wake.
void wake_on_signal(int fd);

// While it lives, a signal also ends `machine`'s run.
class SignalsReach {
 public:
  explicit SignalsReach(pc::Machine& machine);
  ~SignalsReach();
  SignalsReach(const SignalsReach&) = delete;
  SignalsReach& operator=(const SignalsReach&) = delete;
};

}  // namespace host
