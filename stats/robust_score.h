// Robust ranking: how likely a text is under each model, for the real files
// people have (web pages, feeds, text mixed with English), not only clean
// prose.
//
// The plain score adds the frequencies of the sequences a model has and
// ignores the ones it lacks, so the ASCII part of a text (markup, English,
// URLs, numbers), which reads the same in every charset of a family, decides.
// Here:
//   - markup is removed first (see markup.h);
//   - every byte that follows two others is predicted by the model from the
//     two before it: an interpolation of the triple, pair and single-byte
//     frequencies, with a small floor, so a model is penalised for every byte
//     it cannot explain (less when an EBCDIC charset reads the byte as ASCII:
//     each writes some ASCII signs, such as brackets, at bytes of its own,
//     which real files hold more of than training prose);
//     a byte its charset has no character for (undefined,
//     or a C1 control) costs far more, and one it reads as white space (the
//     no-break space, which training folds into the space) is neutral;
//   - where the three bytes are all shared by the model's charset family
//     (ASCII for most charsets), the model's prediction is mixed with a
//     background that explains any shared text: such bytes can tell
//     languages apart, but cannot outweigh the bytes where charsets differ.
//     Given an English model, the background explains them partly as English
//     does, so that English mixed into a text (markup words, the originals of
//     a message catalogue, comments) is no evidence for English;
//   - where the three shared bytes hold no letter (numbers, timestamps,
//     punctuation, the leftovers of markup), every model of the family is
//     given the background alone: such runs tell neither charsets nor
//     languages apart, yet the models that saw more of them would win;
//   - white space and control bytes are predicted by no model and skipped;
//   - a run of three bytes counts once in each kilobyte of the text where it
//     occurs, however often it occurs there: repeated boilerplate (what is
//     left of tags, the keywords of a message catalogue, the keys of a
//     configuration file) would otherwise outweigh the varied prose of a short
//     text, while a long text still weighs its runs by how widespread they
//     are (a long English text needs its common runs to read as English).
// The result is the log-likelihood of the text's evidence under the model:
// larger is better, comparable between models for the same text. It is summed
// over the text's distinct triples in the order they first occur: each one's
// weight times the logarithm of its prediction (a series to about 1e-9).
//
// Many models are scored side by side, kLanes at a time, as the plain
// ranking does (side_by_side.h): the text's distinct triples are cut into
// chunks, a block's models are written into the rows of a chunk (lane_writer.h)
// and AddRobustTerms adds each lane's terms in triple order, four lanes to a
// vector instruction. Every lane takes the same IEEE operations in the same
// order as one model scored alone (no fused operations), so every
// log-likelihood is the same to the bit however many models are scored with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "charset/charset_family.h"
#include "core/key_index.h"
#include "stats/key_lookup.h"
#include "stats/side_by_side.h"
#include "stats/statistics.h"

/// The most distinct triples of a text scored at once: a block's rows take
/// kLanes doubles for each (8 MiB).
inline constexpr size_t kMostRobustTriplesAtOnce = size_t{1} << 17;

class CRobustChunk;

/// A text with its markup removed and its distinct triples weighed.
class CRobustText {
 public:
  explicit CRobustText(std::span<const uint8_t> text);
  /// The runs of a text whose markup is removed already (as KeptText gives it) that end at
  /// the positions set in `kept` (by position), as a text of their own.
  CRobustText(std::span<const uint8_t> markupRemoved, const std::vector<bool>& kept);

  /// The text without its markup: the bytes its triples are taken from.
  std::span<const uint8_t> KeptText() const { return Kept; }

  /// By position of KeptText, the id of the triple that ends there, where it is evidence.
  std::vector<uint32_t> TripleIdsByPosition() const;

  /// Whether the triple `id` reads the same in every charset of `family`.
  bool IsShared(uint32_t id, CharsetFamily family) const {
    return CombinationList[Triples[id].Combination].SharingBy[static_cast<size_t>(family)] !=
           Sharing::None;
  }

  /// By triple id, the logarithm of each triple's prediction under the model (LogLikelihood
  /// adds each times the triple's weight).
  std::vector<double> TripleTerms(const SequenceTables& tables, int32_t charsetId) const;

  /// How many runs of three bytes of the text are evidence, each counted once per block it
  /// occurs in; 0 when none is (the log-likelihood is then 0 under every model).
  uint64_t EvidenceCount() const { return Evidence; }

  /// The log-likelihood of the text's evidence under the model with `tables` whose charset is
  /// `charsetId`. Entries that are not finite positive frequencies count as missing.
  double LogLikelihood(const SequenceTables& tables, int32_t charsetId) const;

  /// From now on the background of models of `family` explains shared bytes
  /// partly as the English model `english` (of that family) predicts them.
  void UseEnglish(CharsetFamily family, const SequenceTables& english);

  /// The same, with the English model written into lane 0 of each chunk's
  /// rows (Reset for the chunk) by `writeEnglish`; the other lanes are not read.
  void UseEnglish(CharsetFamily family,
                  const std::function<void(const CRobustChunk&, CLaneRows&)>& writeEnglish);

  /// The text's triples in chunks of at most kMostRobustTriplesAtOnce, in id order.
  size_t ChunkCount() const { return ChunkLookups.size(); }

  /// How a triple's bytes stand in a charset family.
  enum class Sharing : uint8_t {
    None,      // a byte reads differently in the family's charsets
    Shared,    // all three bytes are shared, a letter among them
    NoLetter,  // all three bytes are shared, none of them a letter
  };

  /// What decides how a model predicts a triple, beside the model's values:
  /// the last byte (its class in the model's charset) and the sharing.
  struct Combination {
    uint8_t Last;
    std::array<Sharing, 2> SharingBy;  // by family
  };

  /// A distinct triple of the text whose last byte is evidence.
  struct Triple {
    uint16_t LeadPairId;   // its first two bytes, among the text's pairs
    uint16_t TailPairId;   // its last two bytes
    uint16_t Combination;  // in Combinations()
    uint8_t Last;
    uint32_t Blocks;  // in how many kilobytes of the text it occurs: its weight
  };

  std::span<const Combination> Combinations() const { return CombinationList; }

  /// The text's pair keys by id (a text has at most 2^16 distinct pairs).
  std::span<const uint32_t> PairKeys() const { return PairKeysById; }

  /// The bytes of the text's pairs, ascending: the only single bytes a robust term reads.
  std::span<const uint8_t> PairBytes() const { return PairBytesList; }

  /// By pair id, bit f set where the pair ends a triple whose bytes are not
  /// all shared in family f (where a model's prediction is taken alone).
  std::span<const uint8_t> UnsharedTails() const { return UnsharedTailsById; }

 private:
  friend class CRobustChunk;

  /// Of `markupRemoved`, the runs that end where `keptRuns` is set (all when null).
  CRobustText(std::vector<uint8_t> markupRemoved, const std::vector<bool>* keptRuns);

  double ScoreAlone(const SequenceTables& tables, int32_t charsetId, double* terms) const;

  std::vector<uint8_t> Kept;

  std::vector<uint32_t> PairIdOfKey;  // dense over all 65536 pair keys
  std::vector<uint64_t> PairBits;     // set for the text's pairs
  std::vector<uint32_t> PairKeysById;
  std::vector<uint8_t> UnsharedTailsById;
  std::vector<uint8_t> PairBytesList;
  std::vector<Triple> Triples;
  std::vector<CKeyLookup> ChunkLookups;  // by chunk: its triple keys, with ids from 0
  std::vector<Combination> CombinationList;
  uint64_t Evidence = 0;  // the triples' blocks, summed
  // By family: what the background predicts for each triple.
  std::array<std::vector<double>, 2> Backgrounds;
};

/// One chunk of a robust text's triples, with ids from 0 as the rows of a
/// block hold them (see lane_writer.h). A view: the text must outlive it.
class CRobustChunk {
 public:
  CRobustChunk(const CRobustText& text, size_t c);

  const CRobustText& Whole() const { return *Text; }
  /// Its place among the text's chunks.
  size_t Index() const { return First / kMostRobustTriplesAtOnce; }
  size_t PairCount() const { return Text->PairKeysById.size(); }
  size_t TripleCount() const { return Count; }
  std::span<const CRobustText::Triple> Triples() const {
    return std::span(Text->Triples).subspan(First, Count);
  }
  std::span<const double> Background(CharsetFamily family) const {
    return std::span(Text->Backgrounds[static_cast<size_t>(family)]).subspan(First, Count);
  }
  /// The keys of the chunk's triples, by id.
  std::vector<uint32_t> TripleKeys() const;

  uint32_t PairIdOf(uint32_t key) const {
    return (PairBits[key >> 6] >> (key & 63) & 1) != 0 ? PairIdOfKey[key] : CKeyIndex::kAbsent;
  }
  uint32_t TripleIdOf(uint32_t key) const { return Lookup->IdOf(key); }

 private:
  const CRobustText* Text;
  const uint64_t* PairBits;
  const uint32_t* PairIdOfKey;
  const CKeyLookup* Lookup;
  size_t First;  // the chunk's first triple in the text
  size_t Count;
};

/// The log-likelihood sums of a block's models, carried from chunk to chunk.
using RobustSums = std::array<double, kLanes>;

/// Adds to `sums` the terms of `chunk`'s triples under the block's models:
/// their values as written into `rows` (Reset for the chunk; values that are
/// not finite positive frequencies count as missing) and their charsets
/// `charsetIds`. A lane without a model (an empty lane) is scored all the same.
void AddRobustTerms(const CRobustChunk& chunk, CLaneRows& rows,
                    std::span<const int32_t, kLanes> charsetIds, RobustSums& sums,
                    double* firstLaneTerms = nullptr);

/// For each log-likelihood, the likelihood per run of evidence relative to the
/// best: exp((logLikelihood - best) / evidenceCount), 1 for the best, in (0, 1]
/// (0 for a value that is not a number). With no evidence every value is 1.
std::vector<double> RelativeLikelihoods(std::span<const double> logLikelihoods,
                                        uint64_t evidenceCount);
