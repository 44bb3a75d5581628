// The ignore set of a collection: the bytes at which a counted sequence ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// The most bytes of an ignore file that count.
inline constexpr size_t kMaxIgnoreBytes = 256;

/// A NUL-terminated set of bytes (byte 0 always ends a sequence as well).
using IgnoreSet = std::array<uint8_t, kMaxIgnoreBytes + 1>;

/// The bytes 0x01 to 0x20 by default, or the first 256 bytes of the ignore
/// file at `ignorePath` when it opens and reads (its bytes replace the default
/// as a whole, up to a NUL among them). An empty path means no ignore file.
IgnoreSet LoadIgnoreSet(std::u16string_view ignorePath);
