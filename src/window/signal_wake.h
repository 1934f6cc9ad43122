// A signal that ends the run (Ctrl+C or SIGTERM in the terminal) must also end the window's
// wait for the desktop's next event, which a signal alone does not: SDL goes back to waiting.
// A signal handler may only write to a pipe; a thread of the window's reads it and pushes an
// event, which SDL lets any thread do and which wakes the wait.
#pragma once

#include <thread>

namespace window {

class SignalWake {
 public:
  // Once SDL's events are up. Without a pipe or a thread, a signal ends the run at the
  // desktop's next event instead.
  SignalWake();
  // Before SDL's events go down.
  ~SignalWake();
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::thread thread_;
};

}  // namespace window
