// Writing one model into one lane of the rows of a block (side_by_side.h):
// each entry goes to the row of its sequence among a text's, found by the
// text's ids; entries of sequences the text lacks, and keys too long for
// their table, are passed over. Of two entries of one key the later counts,
// as when a statistics file is loaded.
//
// `PreparedText` is any text whose rows the block holds: it answers PairIdOf(key) for
// a key below 2^16 and TripleIdOf(key) for a key below 2^24, each an id of
// its rows or CKeyIndex::kAbsent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "core/key_index.h"
#include "stats/side_by_side.h"
#include "stats/stat_entries.h"
#include "stats/statistics.h"

/// Takes a statistics file's entries as they are read (stat_entries.h).
template <typename PreparedText>
class CLaneWriter : public CStatEntryReceiver {
 public:
  CLaneWriter(const PreparedText& text, CLaneRows& rows, size_t lane)
      : Text(text), Rows(rows), Lane(lane) {}

  void BeginTable(int, uint32_t) override {}

  void TakeEntries(int n, std::span<const uint8_t> entries) override {
    switch (n) {
      case 0:
        Take<0>(entries);
        break;
      case 1:
        Take<1>(entries);
        break;
      default:
        Take<2>(entries);
        break;
    }
  }

  /// One entry of table `N`.
  template <int N>
  void Set(uint32_t key, double value) {
    Write<N>(Text, key, value);
  }

 private:
  // A small view of a text is copied, so that a loop over entries can keep
  // its fields in registers; anything else is referred to.
  using TextHolder = std::conditional_t<std::is_trivially_copyable_v<PreparedText>,
                                        const PreparedText, const PreparedText&>;

  template <int N>
  void Write(TextHolder& text, uint32_t key, double value) {
    if constexpr (N == 0) {
      if (key < 256) {
        Rows.Singles(key)[Lane] = value;
      }
    } else if constexpr (N == 1) {
      if (key < 65536) {
        const uint32_t id = text.PairIdOf(key);
        if (id != CKeyIndex::kAbsent) {
          Rows.Pairs(id)[Lane] = value;
        }
      }
    } else if (IsSequenceKeyOf(2, key)) {
      const uint32_t id = text.TripleIdOf(key);
      if (id != CKeyIndex::kAbsent) {
        Rows.Triples(id)[Lane] = value;
      }
    }
  }

  template <int N>
  void Take(std::span<const uint8_t> entries) {
    TextHolder text = Text;
    const uint8_t* const end = entries.data() + entries.size();
    for (const uint8_t* entry = entries.data(); entry != end; entry += kStatEntrySize) {
      Write<N>(text, EntryKey(entry), EntryValue(entry));
    }
  }

  TextHolder Text;
  CLaneRows& Rows;
  size_t Lane;
};

/// Writes a model's `tables` (in file order) into lane `lane` of `rows`, as
/// its statistics file's entries would be.
template <typename PreparedText>
void WriteTablesToLane(const SequenceTables& tables, const PreparedText& text, CLaneRows& rows,
                       size_t lane) {
  CLaneWriter<PreparedText> writer(text, rows, lane);
  for (const SequenceFrequency& entry : tables[0]) {
    writer.template Set<0>(entry.Key, entry.Value);
  }
  for (const SequenceFrequency& entry : tables[1]) {
    writer.template Set<1>(entry.Key, entry.Value);
  }
  for (const SequenceFrequency& entry : tables[2]) {
    writer.template Set<2>(entry.Key, entry.Value);
  }
}
