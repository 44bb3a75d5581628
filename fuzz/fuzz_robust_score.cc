// Fuzz target: markup removal and the robust likelihood of arbitrary texts
// against arbitrary tables (any keys, NaN, infinities, negative and huge
// values, repeated keys) and charset ids. Besides crashes it checks that
// markup removal never adds bytes, and that the likelihood summed over the
// text's distinct triples is finite, at most 0 but for the floors, and agrees
// with the sum taken run by run; and that setting English aside sets aside
// part of the evidence, never all of it.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "stats/english_aside.h"
#include "stats/markup.h"
#include "stats/robust_score.h"

namespace {

template <typename T>
T Read(std::span<const uint8_t>& data) {
  uint8_t bytes[sizeof(T)] = {};
  const size_t take = data.size() < sizeof bytes ? data.size() : sizeof bytes;
  std::memcpy(bytes, data.data(), take);
  data = data.subspan(take);
  return std::bit_cast<T>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const auto charsetId = Read<int32_t>(input);
  // Up to 64 entries per table: a count byte, then 12 bytes per entry.
  SequenceTables tables;
  for (std::vector<SequenceFrequency>& table : tables) {
    const size_t count = input.empty() ? 0 : input[0] % 64;
    input = input.subspan(input.empty() ? 0 : 1);
    for (size_t j = 0; j < count && !input.empty(); ++j) {
      const auto key = Read<uint32_t>(input);
      table.push_back({key, Read<double>(input)});
    }
  }

  const std::vector<uint8_t> kept = RemoveMarkup(input);
  if (kept.size() > input.size()) {
    std::abort();
  }
  const CRobustText text(input);
  const double logLikelihood = text.LogLikelihood(tables, charsetId);
  // A prediction exceeds 1 by at most the floors (1e-6, and 1e-3 for an
  // EBCDIC charset's ASCII bytes).
  if (!std::isfinite(logLikelihood) ||
      logLikelihood > 1.01e-3 * static_cast<double>(text.EvidenceCount())) {
    std::abort();
  }
  // Setting English aside, with an empty model as the English one: what it
  // sets aside is evidence of the text and leaves less.
  const std::vector<double> terms = text.TripleTerms(tables, charsetId);
  const std::optional<std::vector<bool>> runs =
      EnglishRuns(text, GetCharsetFamily(charsetId), text.TripleTerms({}, charsetId), terms);
  if (runs) {
    const CRobustText aside(text.KeptText(), *runs);
    if (runs->size() != kept.size() || aside.EvidenceCount() >= text.EvidenceCount() ||
        !std::isfinite(aside.LogLikelihood(tables, charsetId))) {
      std::abort();
    }
  }
  // Each distinct run of evidence scored alone, as a text of its own three
  // bytes (which markup removal leaves as they are: the kept text has no
  // markup); for short texts, as each costs a whole text's set-up.
  if (kept.size() > 64) {
    return 0;
  }
  double byByte = 0;
  std::set<std::vector<uint8_t>> seen;  // each distinct run counts once
  for (size_t p = 2; p < kept.size(); ++p) {
    const std::span<const uint8_t> window = std::span<const uint8_t>(kept).subspan(p - 2, 3);
    if (RemoveMarkup(window).size() != window.size()) {
      std::abort();
    }
    if (seen.emplace(window.begin(), window.end()).second) {
      byByte += CRobustText(window).LogLikelihood(tables, charsetId);
    }
  }
  if (std::fabs(byByte - logLikelihood) > 1e-9 * (1 + std::fabs(logLikelihood))) {
    std::abort();
  }
  return 0;
}
