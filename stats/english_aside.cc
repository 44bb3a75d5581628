/*
 * Splits the kept text into segments at line ends. For each segment it sums how much better the
 * other language's triple terms explain its runs than English terms do. A segment whose lead beats
 * a per-run margin is foreign, and each of its triples is marked as not only English. When enough
 * runs are foreign, it returns, by position, the runs whose triple appears only in English
 * segments and that IsShared accepts for the family.
 */
#include "stats/english_aside.h"

#include "core/key_index.h"
#include "stats/robust_constants.h"

namespace {

/// Where a line ends, in the charsets of `family`.
bool IsLineEnd(CharsetFamily family, uint8_t byte) {
  if (family == CharsetFamily::Ebcdic) {
    return byte == 0x15 || byte == 0x25 || byte == 0x0D;  // NL, LF, CR
  }
  return byte == '\n' || byte == '\r';
}

}  // namespace

std::optional<std::vector<bool>> EnglishRuns(const CRobustText& text, CharsetFamily family,
                                             std::span<const double> englishTerms,
                                             std::span<const double> otherTerms) {
  const std::span<const uint8_t> kept = text.KeptText();
  const std::vector<uint32_t> ids = text.TripleIdsByPosition();
  // By triple: set while it is found in English segments only.
  std::vector<bool> onlyEnglish(englishTerms.size(), true);
  uint64_t total = 0;
  uint64_t foreign = 0;
  size_t start = 0;
  // The loop runs up to kept.size() inclusive, so the last segment is scored even when no line end
  // follows it.
  for (size_t end = 0; end <= kept.size(); ++end) {
    if (end < kept.size() && !IsLineEnd(family, kept[end])) {
      continue;
    }
    double lead = 0;  // of the other language over English
    uint64_t runs = 0;
    for (size_t p = start; p < end; ++p) {
      if (ids[p] != CKeyIndex::kAbsent) {
        lead += otherTerms[ids[p]] - englishTerms[ids[p]];
        ++runs;
      }
    }
    total += runs;
    // The margin scales with the number of runs, so it works as a per-run average: 10 runs need a
    // lead above 10 times kForeignMargin.
    if (runs > 0 && lead > robust::kForeignMargin * static_cast<double>(runs)) {
      foreign += runs;
      for (size_t p = start; p < end; ++p) {
        if (ids[p] != CKeyIndex::kAbsent) {
          onlyEnglish[ids[p]] = false;
        }
      }
    }
    start = end + 1;
  }
  // Nothing is set aside when every run is foreign (which includes a text with no runs, where 0
  // equals 0), or when the foreign runs are too few or too small a share.
  if (foreign == total || foreign < robust::kLeastForeignRuns ||
      static_cast<double>(foreign) < robust::kLeastForeignShare * static_cast<double>(total)) {
    return std::nullopt;
  }
  std::vector<bool> setAside(kept.size(), false);
  for (size_t p = 0; p < kept.size(); ++p) {
    setAside[p] =
        ids[p] != CKeyIndex::kAbsent && onlyEnglish[ids[p]] && text.IsShared(ids[p], family);
  }
  return setAside;
}
