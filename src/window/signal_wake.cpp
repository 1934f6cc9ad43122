#include "window/signal_wake.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "host/signals.h"

namespace window {
namespace {

void pass_on_signals(int fd) {
  for (;;) {
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;  // the window went away and closed the other end
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
  }
}

}  // namespace

SignalWake::SignalWake() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  // The handler must never block on a full pipe; one byte waiting is as good as many.
  ::fcntl(write_fd_, F_SETFL, ::fcntl(write_fd_, F_GETFL) | O_NONBLOCK);
  // The signals stay the main thread's, which they interrupt wherever it is.
  sigset_t ours, before;
  sigemptyset(&ours);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ours, number);
  pthread_sigmask(SIG_BLOCK, &ours, &before);
  try {
    thread_ = std::thread(pass_on_signals, read_fd_);
  } catch (const std::system_error&) {  // no thread: a signal waits for the desktop's next event
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (thread_.joinable()) host::wake_on_signal(write_fd_);
}

SignalWake::~SignalWake() {
  // The handlers run on the main thread, which runs this too: none of them is halfway through
  // a write to the pipe as it closes.
  host::wake_on_signal(-1);
  if (write_fd_ >= 0) ::close(write_fd_);
  if (thread_.joinable()) thread_.join();
  if (read_fd_ >= 0) ::close(read_fd_);
}

}  // namespace window
