// Test support: a statistics file written entry by entry, so that it may
// repeat keys and hold keys and values no collection gives.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/little_endian.h"
#include "stats/stat_file.h"
#include "stats/statistics.h"

namespace kesto_test {

/// The file's bytes: the tag "RAW", `charsetId`, and the entries of `tables`
/// in their order.
inline std::vector<uint8_t> RawStatFile(int32_t charsetId, const SequenceTables& tables) {
  std::vector<uint8_t> bytes;
  AppendUint32(bytes, kStatFileMagic);
  AppendUint32(bytes, 'R' | 'A' << 8 | 'W' << 16);  // the tag "RAW"
  AppendUint32(bytes, static_cast<uint32_t>(charsetId));
  AppendUint32(bytes, 0);
  for (uint32_t n = 0; n < kTableCount; ++n) {
    AppendUint32(bytes, kStatBlockMagic);
    AppendUint32(bytes, n * 2);
    AppendUint32(bytes, static_cast<uint32_t>(tables[n].size()));
    for (const SequenceFrequency& entry : tables[n]) {
      AppendUint32(bytes, entry.Key);
      AppendDouble(bytes, entry.Value);
    }
  }
  return bytes;
}

}  // namespace kesto_test
