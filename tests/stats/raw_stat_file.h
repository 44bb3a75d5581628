// Test support: a statistics file written entry by entry, so that it may
// repeat keys and hold keys and values no collection gives.
#pragma once

#include <cstdint>
#include <limits>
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

/// Tables no collection gives, for files written with RawStatFile: repeated
/// keys (the later counts) and keys too long for their table; values no
/// sample gives (NaN, infinities, -0.0, negatives, denormals); no entries.
inline std::vector<SequenceTables> OddTables() {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  return {
      {{{{'e', 0.5}, {'t', 0.25}, {'e', 0.125}, {0x165, 1.0}},
        {{'e' | 't' << 8, 0.5}, {0x10000, 9.0}, {'e' | 't' << 8, 0.0625}},
        {{'t' | 'h' << 8 | 'e' << 16, 0.5}, {0x1000000, 3.0}, {'t' | 'h' << 8 | 'e' << 16, 2.0}}}},
      {{{{'a', kNaN}, {'e', -0.0}, {'n', -1.5}},
        {{'e' | ' ' << 8, kInf}, {'i' | 'n' << 8, 4.9e-324}},
        {{'a' | 'n' << 8 | 'd' << 16, -kInf}}}},
      {{{}, {}, {}}},
  };
}

}  // namespace kesto_test
