// Removing temporary files when a signal ends the process.
//
// A file registered here is removed by the handler of every catchable signal
// whose default action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM,
// SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF); the
// handler then lets the signal end the process as it would have. Handlers are
// installed with the first registration, and never for a signal the process
// ignores (nohup, a test that ignores SIGXFSZ) or has a handler of its own
// for. SIGKILL cannot be caught: a file may stay after it.
#pragma once

#include <signal.h>

#include <string>

namespace platform {

/// Registers the native path `path` for removal. Returns the registration, or
/// -1 when every one of the few registrations is taken (nothing is removed).
int RemoveOnSignal(const std::string& path);

/// Ends a registration of RemoveOnSignal (-1 does nothing). Call it once the
/// file is gone or has been renamed into place.
void KeepOnSignal(int registration);

/// Holds back the signals above in the calling thread while it lives, so that
/// a file can be created and registered with no signal in between; a signal
/// that arrives meanwhile is handled once the guard is destroyed.
class CSignalsHeldBack {
 public:
  CSignalsHeldBack();
  CSignalsHeldBack(const CSignalsHeldBack&) = delete;
  CSignalsHeldBack& operator=(const CSignalsHeldBack&) = delete;
  ~CSignalsHeldBack();

 private:
  sigset_t Previous;
};

}  // namespace platform
