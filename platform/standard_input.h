// Reading standard input whole: a pipe, a terminal or a redirected file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

/// Reads standard input to its end, as raw bytes, into one buffer of `size`
/// bytes. Returns false on a read error and when more than `limit` bytes
/// come (nothing is kept then); a closed standard input reads as empty.
bool ReadStandardInput(uint64_t limit, std::unique_ptr<uint8_t[]>& bytes, size_t& size);

}  // namespace platform
