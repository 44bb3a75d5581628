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
// larger is better, comparable between models for the same text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "charset/charset_family.h"
#include "core/key_index.h"
#include "stats/key_lookup.h"
#include "stats/statistics.h"

/// A text with its markup removed and its distinct triples weighed.
class CRobustText {
 public:
  explicit CRobustText(std::span<const uint8_t> text);

  /// How many runs of three bytes of the text are evidence, each counted once per block it
  /// occurs in; 0 when none is (the log-likelihood is then 0 under every model).
  uint64_t EvidenceCount() const { return Evidence; }

  /// The log-likelihood of the text's evidence under the model with `tables` whose charset is
  /// `charsetId`. Entries that are not finite positive frequencies count as missing.
  double LogLikelihood(const SequenceTables& tables, int32_t charsetId) const;

  /// From now on the background of models of `family` explains shared bytes
  /// partly as the English model `english` (of that family) predicts them.
  void UseEnglish(CharsetFamily family, const SequenceTables& english);

 private:
  struct Resolved {  // a model's frequencies of the text's sequences, by id
    std::vector<double> Singles;
    std::vector<double> Pairs;
    std::vector<double> Triples;
  };
  Resolved Resolve(const SequenceTables& tables) const;
  /// The model's prediction of the last byte of triple `id` from the two before it.
  double Prediction(size_t id, const Resolved& model) const;

  /// How a triple's bytes stand in a charset family.
  enum class Sharing : uint8_t {
    None,      // a byte reads differently in the family's charsets
    Shared,    // all three bytes are shared, a letter among them
    NoLetter,  // all three bytes are shared, none of them a letter
  };

  struct Triple {
    uint32_t LeadPairId;  // its first two bytes, among the text's pairs
    uint32_t TailPairId;  // its last two bytes
    uint64_t LastBlock;   // the last block of the text it occurs in
    uint32_t Blocks;      // how many blocks it occurs in: its weight
    uint8_t Middle;
    uint8_t Last;
    std::array<Sharing, 2> SharingBy;  // by family
  };

  std::vector<uint32_t> PairIdOfKey;  // dense over all 65536 pair keys
  uint32_t PairCount = 0;
  CKeyLookup TripleLookup;                         // the text's triple keys, for resolving models
  std::vector<Triple> Triples;                     // by id in TripleLookup
  uint64_t Evidence = 0;                           // the triples' blocks, summed
  std::array<std::vector<double>, 2> Backgrounds;  // by family; empty: a constant
};

/// For each log-likelihood, the likelihood per run of evidence relative to the
/// best: exp((logLikelihood - best) / evidenceCount), 1 for the best, in (0, 1]
/// (0 for a value that is not a number). With no evidence every value is 1.
std::vector<double> RelativeLikelihoods(std::span<const double> logLikelihoods,
                                        uint64_t evidenceCount);
