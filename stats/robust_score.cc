#include "stats/robust_score.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "charset/byte_classes.h"
#include "charset/charset_family.h"
#include "stats/lane_writer.h"
#include "stats/markup.h"
#include "stats/robust_constants.h"

namespace {

using namespace robust;  // the model's constants

/// White space and controls: no model predicts them.
bool IsEvidence(uint8_t byte) {
  return byte > 0x20 && byte != 0x7F;
}

// Four lanes at once: GCC's vector extension, one AVX2 instruction each where
// the processor has it, two SSE2 ones otherwise. Element by element the same
// IEEE operations as on single doubles. Vectors pass only by reference: by
// value, how they are passed would depend on whether the caller was built for
// AVX.
using Lanes4 = double __attribute__((vector_size(32)));
using Bits4 = uint64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline void Load(Lanes4& lanes, const double* values) {
  std::memcpy(&lanes, values, sizeof lanes);
}

[[gnu::always_inline]] inline void Store(const Lanes4& lanes, double* values) {
  std::memcpy(values, &lanes, sizeof lanes);
}

/// Values that are not finite positive frequencies become 0 (missing).
[[gnu::always_inline]] inline void LoadFrequencies(Lanes4& lanes, const double* values) {
  Load(lanes, values);
  lanes = lanes > 0.0 && lanes < INFINITY ? lanes : Lanes4{};
}

/// numerator / denominator as a probability; 0 without a denominator.
[[gnu::always_inline]] inline void Conditional(const Lanes4& numerator, const Lanes4& denominator,
                                               Lanes4& conditional) {
  const Lanes4 quotient = numerator / denominator;
  const Lanes4 bounded = quotient > 1.0 ? Lanes4{} + 1.0 : quotient;
  conditional = denominator > 0.0 ? bounded : Lanes4{};
}

/// The model's prediction of the last byte of a triple from the two before
/// it, from the frequency of the triple and of its first two bytes, and the
/// parts of the last two bytes and of the last byte (CTailParts below).
[[gnu::always_inline]] inline void Predict(const Lanes4& triple, const Lanes4& lead,
                                           const Lanes4& pairPart, const Lanes4& singlePart,
                                           Lanes4& prediction) {
  Lanes4 conditional;
  Conditional(triple, lead, conditional);
  prediction = kTripleWeight * conditional + pairPart + singlePart + kFloor;
}

/// The natural logarithm of positive normal numbers, to about 1e-9: the
/// library's log is most of the cost of scoring a short text against hundreds
/// of models. Pure arithmetic, so the same on every machine and in every lane.
[[gnu::always_inline]] inline void Log(const Lanes4& x, Lanes4& logarithm) {
  constexpr double kLn2 = 0.6931471805599453;
  constexpr double kSqrt2 = 1.4142135623730951;
  // The exponent as a double, exactly: its 11 bits put into the mantissa of 2^52.
  constexpr uint64_t kTwoTo52Bits = 0x4330000000000000ULL;
  constexpr double kTwoTo52 = 4503599627370496.0;
  Bits4 bits;
  std::memcpy(&bits, &x, sizeof bits);
  const Bits4 exponentBits = ((bits >> 52) & 0x7FF) | kTwoTo52Bits;
  const Bits4 mantissaBits = (bits & 0xFFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;
  Lanes4 exponent;
  std::memcpy(&exponent, &exponentBits, sizeof exponent);
  exponent = exponent - kTwoTo52 - 1023.0;
  Lanes4 mantissa;
  std::memcpy(&mantissa, &mantissaBits, sizeof mantissa);
  const auto high = mantissa > kSqrt2;
  mantissa = high ? mantissa * 0.5 : mantissa;
  exponent = high ? exponent + 1.0 : exponent;
  // log(m) = 2 atanh(t) with t = (m - 1) / (m + 1), |t| < 0.172.
  const Lanes4 t = (mantissa - 1.0) / (mantissa + 1.0);
  const Lanes4 t2 = t * t;
  const Lanes4 series = 1.0 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9))));
  logarithm = exponent * kLn2 + 2.0 * t * series;
}

/// How a block's model predicts the triples of one combination, lane by lane:
/// p = A * prediction + (B + C * background). A = 1 where the model's own
/// prediction counts (with B the floor of an EBCDIC charset's ASCII bytes),
/// kModelShare where it is mixed with the background, 0 where p is the
/// constant B (for every finite prediction and background, the products by 0
/// and 1 and the additions of 0 leave each p what it is).
struct LaneCoefficients {
  double A[kLanes];
  double B[kLanes];
  double C[kLanes];
  double LogB[kLanes];      // log(B), when Constant
  bool Constant;            // A = 0 in every lane
  bool PredictionAlone[2];  // by four lanes: A = 1, B = C = 0
};

static_assert(kLanes == 8, "the loops below take eight lanes as two vectors of four");

/// A block's parts of each prediction that depend on fewer bytes than the
/// triple, computed once per block rather than once per triple: per byte of
/// the text's pairs,
/// kSingleWeight times its frequency; per pair, kPairWeight times the pair's
/// frequency given its first byte, and, where the model's prediction may
/// stand alone, the logarithm of the prediction of a triple ending in the
/// pair that the model lacks (or whose first two bytes it lacks).
class CTailParts {
 public:
  /// `familyBits`, by four lanes: bit f set where a lane's charset is of family f.
  void Compute(const CRobustChunk& chunk, CLaneRows& rows, std::span<const uint8_t, 2> familyBits);

  std::vector<double> Singles;     // kLanes per byte
  std::vector<double> Pairs;       // kLanes per pair id
  std::vector<double> Logarithms;  // kLanes per pair id, where UnsharedTails and the families say
};

[[gnu::target_clones("avx2", "default")]] void ComputeTailParts(
    const uint8_t* bytes, size_t byteCount, const uint32_t* pairKeys, const uint8_t* unsharedTails,
    const uint8_t* familyBits, size_t pairCount, const double* singleRows, const double* pairRows,
    double* singles, double* pairs, double* logarithms) {
  for (size_t i = 0; i < byteCount; ++i) {
    for (size_t at = size_t{bytes[i]} * kLanes; at < (size_t{bytes[i]} + 1) * kLanes; at += 4) {
      Lanes4 frequency;
      LoadFrequencies(frequency, singleRows + at);
      const Lanes4 bounded = frequency > 1.0 ? Lanes4{} + 1.0 : frequency;
      Store(kSingleWeight * bounded, singles + at);
    }
  }
  for (size_t id = 0; id < pairCount; ++id) {
    for (size_t at = id * kLanes; at < (id + 1) * kLanes; at += 4) {
      const size_t half = at % kLanes;
      Lanes4 pair;
      LoadFrequencies(pair, pairRows + at);
      Lanes4 first;
      LoadFrequencies(first, singleRows + (pairKeys[id] & 0xFF) * kLanes + half);
      Lanes4 conditional;
      Conditional(pair, first, conditional);
      const Lanes4 pairPart = kPairWeight * conditional;
      Store(pairPart, pairs + at);
      if ((unsharedTails[id] & familyBits[half / 4]) != 0) {
        Lanes4 singlePart;
        Load(singlePart, singles + (pairKeys[id] >> 8) * kLanes + half);
        Lanes4 prediction;
        Predict(Lanes4{}, Lanes4{}, pairPart, singlePart, prediction);
        Lanes4 logarithm;
        Log(prediction, logarithm);
        Store(logarithm, logarithms + at);
      }
    }
  }
}

void CTailParts::Compute(const CRobustChunk& chunk, CLaneRows& rows,
                         std::span<const uint8_t, 2> familyBits) {
  const std::span<const uint32_t> pairKeys = chunk.Whole().PairKeys();
  Singles.resize(256 * kLanes);
  Pairs.resize(pairKeys.size() * kLanes);
  Logarithms.resize(pairKeys.size() * kLanes);
  const std::span<const uint8_t> bytes = chunk.Whole().PairBytes();
  ComputeTailParts(bytes.data(), bytes.size(), pairKeys.data(),
                   chunk.Whole().UnsharedTails().data(), familyBits.data(), pairKeys.size(),
                   rows.Singles(0), rows.Pairs(0), Singles.data(), Pairs.data(), Logarithms.data());
}

/// The coefficients of each combination of `chunk`'s text for the block's charsets.
void MakeCoefficients(const CRobustChunk& chunk, std::span<const int32_t, kLanes> charsetIds,
                      std::vector<LaneCoefficients>& coefficients) {
  using Sharing = CRobustText::Sharing;
  const std::span<const CRobustText::Combination> combinations = chunk.Whole().Combinations();
  coefficients.resize(combinations.size());
  for (size_t lane = 0; lane < kLanes; ++lane) {
    if (lane > 0 && charsetIds[lane] == charsetIds[lane - 1]) {
      // A block's files mostly share one charset (they come by name).
      for (LaneCoefficients& k : coefficients) {
        k.A[lane] = k.A[lane - 1];
        k.B[lane] = k.B[lane - 1];
        k.C[lane] = k.C[lane - 1];
      }
      continue;
    }
    const CByteClasses classes(charsetIds[lane]);
    const auto family = static_cast<size_t>(GetCharsetFamily(charsetIds[lane]));
    for (size_t k = 0; k < combinations.size(); ++k) {
      double a = 0;
      double b = 0;
      double c = 0;
      switch (classes.Of(combinations[k].Last)) {
        case ByteClass::Space:
          b = kSpace;
          break;
        case ByteClass::None:
          b = kNoCharacter;
          break;
        case ByteClass::Character:
          switch (combinations[k].SharingBy[family]) {
            case Sharing::None:
              a = 1;
              b = IsPrintableAsciiInEbcdic(charsetIds[lane], combinations[k].Last)
                      ? kEbcdicAsciiFloor
                      : 0;
              break;
            case Sharing::Shared:
              a = kModelShare;
              c = 1 - kModelShare;
              break;
            case Sharing::NoLetter:
              b = kBackground;
              break;
          }
          break;
      }
      coefficients[k].A[lane] = a;
      coefficients[k].B[lane] = b;
      coefficients[k].C[lane] = c;
    }
  }
  for (LaneCoefficients& k : coefficients) {
    k.Constant = std::all_of(k.A, k.A + kLanes, [](double a) { return a == 0; });
    for (size_t half = 0; half < 2; ++half) {
      bool alone = true;
      for (size_t lane = 4 * half; lane < 4 * half + 4; ++lane) {
        alone = alone && k.A[lane] == 1 && k.B[lane] == 0 && k.C[lane] == 0;
      }
      k.PredictionAlone[half] = alone;
      if (k.Constant) {
        Lanes4 constant;
        Load(constant, k.B + 4 * half);
        Lanes4 logarithm;
        Log(constant, logarithm);
        Store(logarithm, k.LogB + 4 * half);
      }
    }
  }
}

/// The per-triple loop: each lane's sum is a chain of additions in triple
/// order; the lanes run side by side. Built also for AVX2, picked at run
/// time; the arithmetic, and so every sum, is the same either way. Where four
/// lanes take their models' predictions alone and none of them has the triple
/// (or its first two bytes), the logarithm is the tail's, computed once per block.
[[gnu::target_clones("avx2", "default")]] void AddTerms(
    const CRobustText::Triple* triples, size_t count, const double* tripleRows,
    const double* pairRows, const CTailParts& parts, const LaneCoefficients* coefficients,
    const double* asciiBackground, const double* ebcdicBackground, const bool* ebcdicLanes,
    double* sums, double* firstLaneTerms) {
  Lanes4 lanes[2];
  Load(lanes[0], sums);
  Load(lanes[1], sums + 4);
  Bits4 ebcdic[2];
  for (size_t lane = 0; lane < kLanes; ++lane) {
    ebcdic[lane / 4][lane % 4] = ebcdicLanes[lane] ? ~uint64_t{0} : 0;
  }
  for (size_t id = 0; id < count; ++id) {
    const CRobustText::Triple& triple = triples[id];
    const LaneCoefficients& k = coefficients[triple.Combination];
    for (size_t half = 0; half < 2; ++half) {
      const size_t at = 4 * half;
      const size_t tail = size_t{triple.TailPairId} * kLanes + at;
      Lanes4 logarithm;
      if (k.Constant) {
        Load(logarithm, k.LogB + at);
      } else {
        Lanes4 value;
        Lanes4 lead;
        LoadFrequencies(value, tripleRows + id * kLanes + at);
        LoadFrequencies(lead, pairRows + size_t{triple.LeadPairId} * kLanes + at);
        // Only where the logarithm is the tail's is it worth a branch on the values.
        const auto known = value > 0.0 && lead > 0.0;
        if (k.PredictionAlone[half] && (known[0] | known[1] | known[2] | known[3]) == 0) {
          Load(logarithm, parts.Logarithms.data() + tail);
        } else {
          Lanes4 pairPart;
          Lanes4 singlePart;
          Load(pairPart, parts.Pairs.data() + tail);
          Load(singlePart, parts.Singles.data() + size_t{triple.Last} * kLanes + at);
          Lanes4 prediction;
          Predict(value, lead, pairPart, singlePart, prediction);
          Lanes4 a;
          Lanes4 b;
          Lanes4 c;
          Load(a, k.A + at);
          Load(b, k.B + at);
          Load(c, k.C + at);
          const Lanes4 ascii = Lanes4{} + asciiBackground[id];
          const Lanes4 other = Lanes4{} + ebcdicBackground[id];
          const Lanes4 background = ebcdic[half] != 0 ? other : ascii;
          Log(a * prediction + (b + c * background), logarithm);
        }
      }
      lanes[half] += static_cast<double>(triple.Blocks) * logarithm;
      if (firstLaneTerms != nullptr && half == 0) {
        firstLaneTerms[id] = logarithm[0];
      }
    }
  }
  Store(lanes[0], sums);
  Store(lanes[1], sums + 4);
}

}  // namespace

CRobustText::CRobustText(std::span<const uint8_t> text)
    : CRobustText(RemoveMarkup(text), nullptr) {}

CRobustText::CRobustText(std::span<const uint8_t> markupRemoved, const std::vector<bool>& kept)
    : CRobustText(std::vector<uint8_t>(markupRemoved.begin(), markupRemoved.end()), &kept) {}

CRobustText::CRobustText(std::vector<uint8_t> markupRemoved, const std::vector<bool>* keptRuns)
    : Kept(std::move(markupRemoved)),
      PairIdOfKey(65536, CKeyIndex::kAbsent),
      PairBits(65536 / 64, 0) {
  const std::vector<uint8_t>& kept = Kept;
  CKeyIndex tripleIndex;  // only while the triples are numbered; the lookups serve after
  auto pairId = [this](uint32_t pair) {
    if (PairIdOfKey[pair] == CKeyIndex::kAbsent) {
      PairIdOfKey[pair] = static_cast<uint32_t>(PairKeysById.size());
      PairBits[pair >> 6] |= uint64_t{1} << (pair & 63);
      PairKeysById.push_back(pair);
      UnsharedTailsById.push_back(0);
    }
    return static_cast<uint16_t>(PairIdOfKey[pair]);
  };
  // Combinations by last byte and sharing in each family.
  std::vector<uint16_t> combinationOf(256 * 3 * 3, UINT16_MAX);
  std::vector<uint64_t> lastBlocks;  // by triple: the last block of the text it occurs in
  for (size_t p = 2; p < kept.size(); ++p) {
    if (!IsEvidence(kept[p]) || (keptRuns != nullptr && !(*keptRuns)[p])) {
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
      const Combination combination{
          kept[p], {sharingBy(CharsetFamily::Ascii), sharingBy(CharsetFamily::Ebcdic)}};
      uint16_t& k =
          combinationOf[(kept[p] * 3 + static_cast<size_t>(combination.SharingBy[0])) * 3 +
                        static_cast<size_t>(combination.SharingBy[1])];
      if (k == UINT16_MAX) {
        k = static_cast<uint16_t>(CombinationList.size());
        CombinationList.push_back(combination);
      }
      Triples.push_back({pairId(lead), pairId(tail), k, kept[p], 0});
      lastBlocks.push_back(0);
      for (size_t family = 0; family < combination.SharingBy.size(); ++family) {
        if (combination.SharingBy[family] == Sharing::None) {
          UnsharedTailsById[Triples.back().TailPairId] |= 1 << family;
        }
      }
    }
    Triple& triple = Triples[id];
    if (triple.Blocks == 0 || lastBlocks[id] != block) {
      lastBlocks[id] = block;
      ++triple.Blocks;
      ++Evidence;
    }
  }
  std::array<bool, 256> inPairs{};
  for (const uint32_t pair : PairKeysById) {
    inPairs[pair & 0xFF] = true;
    inPairs[pair >> 8] = true;
  }
  for (size_t byte = 0; byte < inPairs.size(); ++byte) {
    if (inPairs[byte]) {
      PairBytesList.push_back(static_cast<uint8_t>(byte));
    }
  }
  const std::span<const uint32_t> keys = tripleIndex.Keys();
  for (size_t first = 0; first < keys.size(); first += kMostRobustTriplesAtOnce) {
    ChunkLookups.emplace_back(
        keys.subspan(first, std::min(kMostRobustTriplesAtOnce, keys.size() - first)));
  }
  for (std::vector<double>& background : Backgrounds) {
    background.assign(Triples.size(), kBackground);
  }
}

CRobustChunk::CRobustChunk(const CRobustText& text, size_t c)
    : Text(&text),
      PairBits(text.PairBits.data()),
      PairIdOfKey(text.PairIdOfKey.data()),
      Lookup(&text.ChunkLookups[c]),
      First(c * kMostRobustTriplesAtOnce),
      Count(std::min(kMostRobustTriplesAtOnce, text.Triples.size() - First)) {}

std::vector<uint32_t> CRobustChunk::TripleKeys() const {
  std::vector<uint32_t> keys;
  keys.reserve(Count);
  for (const CRobustText::Triple& triple : Triples()) {
    keys.push_back(Text->PairKeysById[triple.LeadPairId] | uint32_t{triple.Last} << 16);
  }
  return keys;
}

void CRobustText::UseEnglish(CharsetFamily family, const SequenceTables& english) {
  UseEnglish(family, [&english](const CRobustChunk& chunk, CLaneRows& rows) {
    WriteTablesToLane(english, chunk, rows, 0);
  });
}

void CRobustText::UseEnglish(
    CharsetFamily family,
    const std::function<void(const CRobustChunk&, CLaneRows&)>& writeEnglish) {
  std::vector<double>& background = Backgrounds[static_cast<size_t>(family)];
  CLaneRows rows;
  CTailParts parts;
  for (size_t c = 0; c < ChunkCount(); ++c) {
    const CRobustChunk chunk(*this, c);
    rows.Reset(chunk.PairCount(), chunk.TripleCount());
    writeEnglish(chunk, rows);
    const std::array<uint8_t, 2> noLogarithms = {0, 0};
    parts.Compute(chunk, rows, noLogarithms);
    const std::span<const Triple> triples = chunk.Triples();
    for (size_t id = 0; id < triples.size(); ++id) {
      const Triple& triple = triples[id];
      Lanes4 value;
      Lanes4 lead;
      Lanes4 pairPart;
      Lanes4 singlePart;
      LoadFrequencies(value, rows.Triples(static_cast<uint32_t>(id)));
      LoadFrequencies(lead, rows.Pairs(triple.LeadPairId));
      Load(pairPart, parts.Pairs.data() + size_t{triple.TailPairId} * kLanes);
      Load(singlePart, parts.Singles.data() + size_t{triple.Last} * kLanes);
      Lanes4 prediction;
      Predict(value, lead, pairPart, singlePart, prediction);
      background[c * kMostRobustTriplesAtOnce + id] =
          kEnglishShare * prediction[0] + (1 - kEnglishShare) * kBackground;
    }
  }
}

double CRobustText::LogLikelihood(const SequenceTables& tables, int32_t charsetId) const {
  return ScoreAlone(tables, charsetId, nullptr);
}

std::vector<double> CRobustText::TripleTerms(const SequenceTables& tables,
                                             int32_t charsetId) const {
  std::vector<double> terms(Triples.size());
  ScoreAlone(tables, charsetId, terms.data());
  return terms;
}

double CRobustText::ScoreAlone(const SequenceTables& tables, int32_t charsetId,
                               double* terms) const {
  std::array<int32_t, kLanes> charsetIds;
  charsetIds.fill(charsetId);
  RobustSums sums{};
  CLaneRows rows;
  for (size_t c = 0; c < ChunkCount(); ++c) {
    const CRobustChunk chunk(*this, c);
    rows.Reset(chunk.PairCount(), chunk.TripleCount());
    WriteTablesToLane(tables, chunk, rows, 0);
    AddRobustTerms(chunk, rows, charsetIds, sums,
                   terms == nullptr ? nullptr : terms + c * kMostRobustTriplesAtOnce);
  }
  return sums[0];
}

std::vector<uint32_t> CRobustText::TripleIdsByPosition() const {
  std::vector<uint32_t> ids(Kept.size(), CKeyIndex::kAbsent);
  for (size_t p = 2; p < Kept.size(); ++p) {
    if (!IsEvidence(Kept[p])) {
      continue;
    }
    const uint32_t key = Kept[p - 2] | static_cast<uint32_t>(Kept[p - 1]) << 8 |
                         static_cast<uint32_t>(Kept[p]) << 16;
    for (size_t c = 0; c < ChunkLookups.size(); ++c) {
      const uint32_t id = ChunkLookups[c].IdOf(key);
      if (id != CKeyIndex::kAbsent) {
        ids[p] = static_cast<uint32_t>(c * kMostRobustTriplesAtOnce + id);
        break;
      }
    }
  }
  return ids;
}

void AddRobustTerms(const CRobustChunk& chunk, CLaneRows& rows,
                    std::span<const int32_t, kLanes> charsetIds, RobustSums& sums,
                    double* firstLaneTerms) {
  // Kept by each thread from block to block.
  thread_local CTailParts parts;
  thread_local std::vector<LaneCoefficients> coefficients;
  std::array<bool, kLanes> ebcdicLanes;
  std::array<uint8_t, 2> familyBits = {0, 0};
  for (size_t lane = 0; lane < kLanes; ++lane) {
    const CharsetFamily family = GetCharsetFamily(charsetIds[lane]);
    ebcdicLanes[lane] = family == CharsetFamily::Ebcdic;
    familyBits[lane / 4] |= 1 << static_cast<int>(family);
  }
  parts.Compute(chunk, rows, familyBits);
  MakeCoefficients(chunk, charsetIds, coefficients);
  AddTerms(chunk.Triples().data(), chunk.TripleCount(), rows.Triples(0), rows.Pairs(0), parts,
           coefficients.data(), chunk.Background(CharsetFamily::Ascii).data(),
           chunk.Background(CharsetFamily::Ebcdic).data(), ebcdicLanes.data(), sums.data(),
           firstLaneTerms);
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
