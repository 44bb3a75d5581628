#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/native_string.h"

namespace platform {
namespace {

std::atomic<bool> gOutputFailed{false};

/// A reader that has gone must not end the process with SIGPIPE: a collect
/// would die before its statistics file is written. Writes to such a pipe
/// then fail with EPIPE instead, like any other failed write.
void IgnoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

void WriteStandardOutput(std::u16string_view text) {
  IgnoreBrokenPipes();
  if (gOutputFailed) {
    return;
  }
  const std::string bytes = ToNativeString(text);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      gOutputFailed = true;
      return;
    }
    done += static_cast<size_t>(written);
  }
}

bool StandardOutputFailed() {
  return gOutputFailed;
}

void SetConsoleInputToUtf16() {}

}  // namespace platform
