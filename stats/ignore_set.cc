/*
 * Builds the ignore set. By default it holds the bytes 0x01..0x20. The bytes of a readable ignore
 * file replace the default entirely.
 */
#include "stats/ignore_set.h"

#include "platform/file.h"

namespace {

// The default set: the control characters and the space.
constexpr uint8_t kLastDefaultIgnored = 0x20;

}  // namespace

IgnoreSet LoadIgnoreSet(std::u16string_view ignorePath) {
  IgnoreSet set{};
  for (uint8_t byte = 1; byte <= kLastDefaultIgnored; ++byte) {
    set[byte - 1] = byte;
  }
  platform::CInputFile file;
  if (ignorePath.empty() || !file.Open(ignorePath)) {
    return set;
  }
  IgnoreSet fromFile{};
  size_t got = 0;
  if (file.Read(fromFile.data(), kMaxIgnoreBytes, got)) {
    // The array has one slot more than kMaxIgnoreBytes, so even a full read of 256 bytes leaves
    // room for the NUL.
    fromFile[got] = 0;
    return fromFile;
  }
  return set;
}
