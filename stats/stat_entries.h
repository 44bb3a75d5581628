// Reading the entries of a statistics file where they lie: the file is read
// in large pieces (one read for a file of ordinary size) into a buffer that
// is kept for the next file, and each block's entries are handed on as runs
// of raw 12-byte entries, which the receiver decodes in place. Nothing is
// copied or collected on the way, and memory never grows with the file.
//
// The parsing is tolerant, as stat_file.h tells: header bytes a short file
// lacks count as zero; the header's entry count and the block flags are not
// used; parsing stops, keeping what was handed on, at a block that does not
// start with "STBL", at a fragment shorter than a whole block header or
// entry, and after the third block.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "stats/language_tag.h"
#include "stats/little_endian.h"
#include "stats/stat_file.h"

/// What a statistics file's entries are handed to.
class CStatEntryReceiver {
 public:
  virtual ~CStatEntryReceiver() = default;

  /// The block of table `n` begins and says it holds `count` entries (fewer may follow).
  virtual void BeginTable(int n, uint32_t count) = 0;

  /// Entries of table `n` in file order, kStatEntrySize bytes each (see
  /// EntryKey and EntryValue). Keys are as the file has them, even keys that
  /// cannot be a sequence of the table's length.
  virtual void TakeEntries(int n, std::span<const uint8_t> entries) = 0;
};

inline uint32_t EntryKey(const uint8_t* entry) {
  return DecodeUint32(entry);
}

inline double EntryValue(const uint8_t* entry) {
  return DecodeDouble(entry + 4);
}

/// A statistics file's header, as far as a reader uses it.
struct StatFileHeader {
  LanguageTag Language{};
  int32_t CharsetId = 0;
};

/// Reads the header of the statistics file at `path` into `header` and hands
/// its entries to `receiver`, using `buffer` for the pieces read. Loaded;
/// NotLoadable when the file cannot be opened or lacks "STAT" (nothing
/// handed on); BodyUnreadable when a read failed after the header (what was
/// handed on before must not be used).
StatFileRead ReadStatisticsEntries(std::u16string_view path, std::vector<uint8_t>& buffer,
                                   StatFileHeader& header, CStatEntryReceiver& receiver);

/// The same for a file's bytes already in memory, which never fail to be read.
StatFileRead DecodeStatisticsEntries(std::span<const uint8_t> bytes, StatFileHeader& header,
                                     CStatEntryReceiver& receiver);

/// The header at the start of `bytes` (missing bytes count as zero). False
/// when it lacks "STAT".
bool DecodeStatisticsHeader(std::span<const uint8_t> bytes, StatFileHeader& header);
