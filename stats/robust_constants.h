// The constants of the robust ranking's model of a text (robust_score.h):
// how a model's frequencies become a prediction of the next byte, and what
// explains the bytes no single model should decide. Chosen by measurement on
// the development sets (docs/accuracy.md); a reference test computes the
// same likelihoods from them in the plainest way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace robust {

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
constexpr double kModelShare = 0.35;
constexpr double kBackground = 0.03;
// With an English model at hand the background explains shared text as
// English does, in this share: English mixed into a text (markup words,
// message catalogues, comments, quotes) is then less evidence for English.
// More would make English text nearly free for every model: English
// documentation (READMEs, licences) would go to whichever model explains its
// names and code best.
constexpr double kEnglishShare = 0.3;
// What a model predicts for a byte its charset reads as white space (the
// training text has its no-break spaces as spaces, and no model counts them),
// and for a byte its charset has no character for.
constexpr double kSpace = 0.1;
constexpr double kNoCharacter = 1e-9;
// A run counts once in each block of this many bytes where it occurs.
constexpr size_t kBlockSize = 1024;

}  // namespace robust

namespace robust {

// Setting English aside (english_aside.h): a segment is another language's
// where that language's model beats the English model by at least this much
// per run (in nats; less is noise: a line of names, paths or code in an
// English text may lean to any language, and with less English
// documentation loses its English; more loses the short translations of
// message catalogues) ...
constexpr double kForeignMargin = 0.2;
// ... and English is set aside only when the other language's segments hold
// at least this share of the text's runs, and this many.
constexpr double kLeastForeignShare = 0.03;
constexpr uint64_t kLeastForeignRuns = 5;

}  // namespace robust
