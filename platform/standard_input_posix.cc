/*
 * Reads standard input in one of two ways: whole into one growing buffer, or piece by piece into a
 * buffer the caller provides. Both retry reads interrupted by a signal. Both treat a descriptor
 * that is not open (EBADF before any byte) as empty input rather than an error.
 */
#include "platform/standard_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// The first buffer is 64 KiB, used when the size cannot be known ahead, as for a pipe or a
// terminal.
constexpr size_t kFirstRoom = size_t{1} << 16;

}  // namespace

bool ReadStandardInput(uint64_t limit, std::unique_ptr<uint8_t[]>& bytes, size_t& size) {
  // A redirected file says its size: one buffer of that size, plus one byte to see its end.
  struct stat info {};
  size_t room = kFirstRoom;
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    // A redirected file may already be partly read, so only the bytes after the current offset
    // count. Example: a 1000-byte file at offset 200 gives rest 800 and room 801; the read after
    // 800 bytes returns 0, with no growth needed.
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    const uint64_t rest =
        at >= 0 && at < info.st_size ? static_cast<uint64_t>(info.st_size - at) : 0;
    if (rest > limit) {
      return false;
    }
    room = static_cast<size_t>(rest + 1);
  }
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(room);
  size_t filled = 0;
  while (true) {
    if (filled == room) {
      if (filled > limit) {
        return false;
      }
      // Growth is capped at limit + 1, because one byte past the limit is enough to tell the input
      // is too long. Example: limit 100000 with 65536 filled gives 100001; if that fills too, the
      // check above fails.
      const size_t grown = static_cast<size_t>(std::min<uint64_t>(uint64_t{room} * 2, limit + 1));
      auto larger = std::make_unique_for_overwrite<uint8_t[]>(grown);
      std::memcpy(larger.get(), buffer.get(), filled);
      buffer = std::move(larger);
      room = grown;
    }
    const ssize_t got = ::read(STDIN_FILENO, buffer.get() + filled, room - filled);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno == EBADF && filled == 0) {
        break;  // no standard input at all: nothing to read
      }
      return false;
    }
    if (got == 0) {
      break;
    }
    filled += static_cast<size_t>(got);
  }
  // This catches a final read that went past the limit without filling the buffer.
  if (filled > limit) {
    return false;
  }
  bytes = std::move(buffer);
  size = filled;
  return true;
}

bool ReadStandardInputPiece(uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t step = ::read(STDIN_FILENO, buffer + got, size - got);
    if (step < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno == EBADF && got == 0;  // no standard input at all: empty
    }
    if (step == 0) {
      break;
    }
    got += static_cast<size_t>(step);
  }
  return true;
}

}  // namespace platform
