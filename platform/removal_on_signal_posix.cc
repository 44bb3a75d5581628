#include "platform/removal_on_signal.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM, SIGUSR1,
                            SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// A few files at once are plenty: a process writes one file at a time.
constexpr int kSlotCount = 8;
// Each slot holds a heap copy of a path, or null. The handler only reads them.
std::atomic<char*> gSlots[kSlotCount];
// Set by the handler before it reads a slot: a registration that ends on
// another thread meanwhile then leaves its copy alone (the process is ending).
std::atomic<bool> gHandling{false};

/// Async-signal-safe: unlink, sigaction, sigprocmask, raise, and lock-free atomics.
void RemoveFilesAndEnd(int signal) {
  const int savedErrno = errno;
  gHandling = true;
  for (std::atomic<char*>& slot : gSlots) {
    if (const char* path = slot.load()) {
      ::unlink(path);
    }
  }
  // The default action back and the signal let through (the flags of the
  // installation may have been lost to a save and restore with signal()):
  // it now ends the process as it would have.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
  ::raise(signal);
  errno = savedErrno;
}

void InstallHandlers() {
  static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
  for (const int signal : kSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0) {
      continue;  // ignored, or handled by someone else: left alone
    }
    struct sigaction action {};
    action.sa_handler = RemoveFilesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int RemoveOnSignal(const std::string& path) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  char* copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  for (int i = 0; i < kSlotCount; ++i) {
    char* empty = nullptr;
    if (gSlots[i].compare_exchange_strong(empty, copy)) {
      return i;
    }
  }
  delete[] copy;
  return -1;
}

void KeepOnSignal(int registration) {
  if (registration >= 0 && registration < kSlotCount) {
    char* const path = gSlots[registration].exchange(nullptr);
    if (!gHandling) {
      delete[] path;
    }
  }
}

CSignalsHeldBack::CSignalsHeldBack() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kSignals) {
    sigaddset(&held, signal);
  }
  pthread_sigmask(SIG_BLOCK, &held, &Previous);
}

CSignalsHeldBack::~CSignalsHeldBack() {
  pthread_sigmask(SIG_SETMASK, &Previous, nullptr);
}

}  // namespace platform
