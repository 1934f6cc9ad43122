/*
 * Turns signals into a request to stop. The first one sets a flag, asks the registered machine to
 * break and writes a byte to the wake descriptor; a later one discards the pending files and lets
 * the signal kill the process. The flag is never cleared, so interrupted() stays true once it is.
 */
#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "disk/outputs.h"

namespace host {
namespace {

std::atomic<pc::Machine*> g_machine{nullptr};
std::atomic<bool> g_signalled{false};
std::atomic<int> g_wake_fd{-1};
// A signal handler may touch only lock-free atomics: a lock could be held by the very code it
// interrupted.
static_assert(std::atomic<pc::Machine*>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void on_signal(int number) {
  if (g_signalled.exchange(true)) {
    disk::discard_pending_files();
    // The signal is blocked while its handler runs, so the raised one lands when the handler
    // returns, now with the default action.
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  if (pc::Machine* machine = g_machine.load()) machine->request_break();
  if (const int fd = g_wake_fd.load(); fd >= 0) {
    const int saved = errno;  // the interrupted code may be about to read it
    [[maybe_unused]] const ssize_t written = ::write(fd, "s", 1);
    errno = saved;
  }
}

}  // namespace

void handle_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
  // A reader that went away (glyphcut ... | head) makes writes to stdout fail, not the run.
  std::signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return g_signalled.load(); }

void wake_on_signal(int fd) { g_wake_fd.store(fd); }

SignalsReach::SignalsReach(pc::Machine& machine) {
  g_machine.store(&machine);
  // A signal may have come before the machine was stored, when the handler had none to stop.
  // Storing first and testing afterwards leaves no gap between the two.
  if (g_signalled.load()) machine.request_break();
}

SignalsReach::~SignalsReach() { g_machine.store(nullptr); }

}  // namespace host
