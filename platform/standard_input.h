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

/// Reads the next bytes of standard input into `buffer`, going on after short
/// reads until `size` bytes or its end; `got` tells how many (0 at the end).
/// False on a read error; a closed standard input reads as empty.
bool ReadStandardInputPiece(uint8_t* buffer, size_t size, size_t& got);

}  // namespace platform
