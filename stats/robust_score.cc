#include "stats/robust_score.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "charset/byte_classes.h"
#include "charset/charset_family.h"
#include "stats/markup.h"
#include "stats/resolve_table.h"

namespace {

// Weights of the triple, pair and single-byte predictions of the next byte.
constexpr double kTripleWeight = 0.6;
constexpr double kPairWeight = 0.3;
constexpr double kSingleWeight = 0.1;
// The least a model predicts for any byte: what it cannot explain costs
// log(kFloor) instead of ruling the model out for good.
constexpr double kFloor = 1e-6;
// ... and the least for a byte an EBCDIC charset reads as printable ASCII.
// Each EBCDIC charset writes some ASCII signs ([ ] ! | ^) at bytes of its own,
// so ASCII text next to them is not shared by the family; the training prose
// holds few such signs, real files (markup, configuration, code) many.
constexpr double kEbcdicAsciiFloor = 1e-3;
// Shared bytes: the model's share in the mixture, and the background's
// prediction for any shared byte.
constexpr double kModelShare = 0.2;
constexpr double kBackground = 0.03;
// With an English model at hand the background explains shared text as
// English does, in this share: English mixed into a text (markup words,
// message catalogues, comments, quotes) is then no evidence for English.
constexpr double kEnglishShare = 0.5;
// What a model predicts for a byte its charset reads as white space (the
// training text has its no-break spaces as spaces, and no model counts them),
// and for a byte its charset has no character for.
constexpr double kSpace = 0.1;
constexpr double kNoCharacter = 1e-9;
// A run counts once in each block of this many bytes where it occurs.
constexpr size_t kBlockSize = 1024;

/// White space and controls: no model predicts them.
bool IsEvidence(uint8_t byte) {
  return byte > 0x20 && byte != 0x7F;
}

/// The natural logarithm of a positive normal number, to about 1e-9: the
/// library's log is most of the cost of scoring a short text against hundreds
/// of models. Pure arithmetic, so the same on every machine.
double Log(double x) {
  constexpr double kLn2 = 0.6931471805599453;
  constexpr double kSqrt2 = 1.4142135623730951;
  const auto bits = std::bit_cast<uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  double mantissa = std::bit_cast<double>((bits & 0xFFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL);
  if (mantissa > kSqrt2) {
    mantissa *= 0.5;
    ++exponent;
  }
  // log(m) = 2 atanh(t) with t = (m - 1) / (m + 1), |t| < 0.172.
  const double t = (mantissa - 1) / (mantissa + 1);
  const double t2 = t * t;
  const double series = 1 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9))));
  return exponent * kLn2 + 2 * t * series;
}

double Frequency(double value) {
  return value > 0 && value < INFINITY ? value : 0.0;
}

/// numerator / denominator as a probability; 0 without a denominator.
double Conditional(double numerator, double denominator) {
  return denominator > 0 ? std::min(numerator / denominator, 1.0) : 0.0;
}

}  // namespace

CRobustText::CRobustText(std::span<const uint8_t> text) : PairIdOfKey(65536, CKeyIndex::kAbsent) {
  const std::vector<uint8_t> kept = RemoveMarkup(text);
  CKeyIndex tripleIndex;  // only while the triples are numbered; TripleLookup serves after
  auto pairId = [this](uint32_t pair) {
    if (PairIdOfKey[pair] == CKeyIndex::kAbsent) {
      PairIdOfKey[pair] = PairCount++;
    }
    return PairIdOfKey[pair];
  };
  for (size_t p = 2; p < kept.size(); ++p) {
    if (!IsEvidence(kept[p])) {
      continue;
    }
    const uint32_t lead = kept[p - 2] | static_cast<uint32_t>(kept[p - 1]) << 8;
    const uint32_t tail = kept[p - 1] | static_cast<uint32_t>(kept[p]) << 8;
    const uint32_t id = tripleIndex.Insert(lead | static_cast<uint32_t>(kept[p]) << 16);
    const uint64_t block = p / kBlockSize;
    if (id == Triples.size()) {
      auto sharingBy = [&](CharsetFamily family) {
        const std::span<const uint8_t> bytes(&kept[p - 2], 3);
        if (!std::ranges::all_of(bytes, [family](uint8_t b) { return IsSharedByte(family, b); })) {
          return Sharing::None;
        }
        return std::ranges::any_of(bytes, [family](uint8_t b) { return IsSharedLetter(family, b); })
                   ? Sharing::Shared
                   : Sharing::NoLetter;
      };
      Triples.push_back({pairId(lead),
                         pairId(tail),
                         block,
                         0,
                         kept[p - 1],
                         kept[p],
                         {sharingBy(CharsetFamily::Ascii), sharingBy(CharsetFamily::Ebcdic)}});
    }
    Triple& triple = Triples[id];
    if (triple.Blocks == 0 || triple.LastBlock != block) {
      triple.LastBlock = block;
      ++triple.Blocks;
      ++Evidence;
    }
  }
  TripleLookup = CKeyLookup(tripleIndex.Keys());
}

CRobustText::Resolved CRobustText::Resolve(const SequenceTables& tables) const {
  Resolved resolved{
      ResolveTable(tables[0], 0, 256, [](uint32_t key) { return key; }),
      ResolveTable(tables[1], 1, PairCount, [this](uint32_t key) { return PairIdOfKey[key]; }),
      ResolveTable(tables[2], 2, static_cast<uint32_t>(Triples.size()),
                   [this](uint32_t key) { return TripleLookup.IdOf(key); })};
  // The triples' frequencies are cleaned where they are used: most are read once.
  for (std::vector<double>* values : {&resolved.Singles, &resolved.Pairs}) {
    for (double& value : *values) {
      value = Frequency(value);
    }
  }
  return resolved;
}

// Inlined: called once per distinct triple for every model.
[[gnu::always_inline]] inline double CRobustText::Prediction(size_t id,
                                                             const Resolved& model) const {
  const Triple& triple = Triples[id];
  return kTripleWeight * Conditional(Frequency(model.Triples[id]), model.Pairs[triple.LeadPairId]) +
         kPairWeight * Conditional(model.Pairs[triple.TailPairId], model.Singles[triple.Middle]) +
         kSingleWeight * std::min(model.Singles[triple.Last], 1.0) + kFloor;
}

void CRobustText::UseEnglish(CharsetFamily family, const SequenceTables& english) {
  const Resolved model = Resolve(english);
  std::vector<double>& background = Backgrounds[static_cast<size_t>(family)];
  background.resize(Triples.size());
  for (size_t id = 0; id < Triples.size(); ++id) {
    background[id] = kEnglishShare * Prediction(id, model) + (1 - kEnglishShare) * kBackground;
  }
}

double CRobustText::LogLikelihood(const SequenceTables& tables, int32_t charsetId) const {
  const Resolved model = Resolve(tables);
  const CharsetFamily family = GetCharsetFamily(charsetId);
  const std::vector<double>& background = Backgrounds[static_cast<size_t>(family)];
  // Looked up once per byte value, not once per triple.
  const CByteClasses charsetClasses(charsetId);
  std::array<ByteClass, 256> classes;
  std::array<double, 256> noneFloor;  // what a byte adds to the model's prediction
  for (size_t byte = 0; byte < classes.size(); ++byte) {
    classes[byte] = charsetClasses.Of(static_cast<uint8_t>(byte));
    noneFloor[byte] =
        IsPrintableAsciiInEbcdic(charsetId, static_cast<uint8_t>(byte)) ? kEbcdicAsciiFloor : 0;
  }
  double sum = 0;
  for (size_t id = 0; id < Triples.size(); ++id) {
    const Triple& triple = Triples[id];
    double p = 0;
    switch (classes[triple.Last]) {
      case ByteClass::Space:
        p = kSpace;
        break;
      case ByteClass::None:
        p = kNoCharacter;
        break;
      case ByteClass::Character:
        switch (triple.SharingBy[static_cast<size_t>(family)]) {
          case Sharing::None:
            p = Prediction(id, model) + noneFloor[triple.Last];
            break;
          case Sharing::Shared:
            p = kModelShare * Prediction(id, model) +
                (1 - kModelShare) * (background.empty() ? kBackground : background[id]);
            break;
          case Sharing::NoLetter:
            p = kBackground;
            break;
        }
        break;
    }
    sum += triple.Blocks * Log(p);
  }
  return sum;
}

std::vector<double> RelativeLikelihoods(std::span<const double> logLikelihoods,
                                        uint64_t evidenceCount) {
  std::vector<double> relative(logLikelihoods.size(), 1.0);
  if (evidenceCount == 0 || logLikelihoods.empty()) {
    return relative;
  }
  double best = -INFINITY;
  for (const double value : logLikelihoods) {
    best = std::max(best, value);
  }
  for (size_t j = 0; j < logLikelihoods.size(); ++j) {
    const double value = logLikelihoods[j];
    relative[j] = std::isnan(value) ? 0.0 : std::exp((value - best) / evidenceCount);
  }
  return relative;
}
