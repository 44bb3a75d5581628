// A Unicode text ready to be scored against models of every charset.
//
// A model only knows the bytes of its own charset, so the text is decoded
// once and, for each charset a model asks for, written in that charset as the
// model's training text was (charset_encoder.h) and prepared for scoring
// (CPreparedText); the score is then the plain score of those bytes.
//
// Only the first kLanguageSampleLength characters are scored (ending at the
// last line break or space before that length): the form is already known,
// and that much text names the language as surely as more (evaluation
// samples are at most 10 KB). Scoring more would cost one encoding and one
// preparation of the whole text per charset, some 60 times the work of a
// single-byte text.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "charset/charset_registry.h"
#include "stats/score.h"
#include "stats/unicode_form.h"

inline constexpr size_t kLanguageSampleLength = 65536;

class CUnicodeText {
 public:
  /// `text` in the recognised `form` (not UnicodeForm::None).
  CUnicodeText(std::span<const uint8_t> text, const RecognizedForm& form);

  CUnicodeText(const CUnicodeText&) = delete;
  CUnicodeText& operator=(const CUnicodeText&) = delete;

  /// The charset id the report names the text's form by (ReportedCharsetId).
  int32_t FormCharsetId() const { return ReportedCharsetId(Form); }

  /// The text as registry charset `charsetId` writes it, prepared for scoring;
  /// an empty text for an id without a charset map. Made on first use and kept;
  /// safe to call from several threads at once.
  const CPreparedText& ForCharset(int32_t charsetId) const;

 private:
  RecognizedForm Form;
  std::u32string Text;
  CPreparedText Nothing;
  mutable std::array<std::once_flag, kSingleByteCharsetCount> Once;
  mutable std::array<std::optional<CPreparedText>, kSingleByteCharsetCount> Prepared;
};
