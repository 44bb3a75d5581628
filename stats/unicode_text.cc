#include "stats/unicode_text.h"

#include <vector>

#include "charset/charset_encoder.h"

namespace {

/// The text up to kLanguageSampleLength characters, ending after a line break
/// or space when there is one in the last quarter of that length.
std::u32string LanguageSample(std::u32string text) {
  if (text.size() <= kLanguageSampleLength) {
    return text;
  }
  const size_t end = text.find_last_of(U"\n ", kLanguageSampleLength - 1);
  const bool found = end != std::u32string::npos && end >= kLanguageSampleLength * 3 / 4;
  text.resize(found ? end + 1 : kLanguageSampleLength);
  return text;
}

}  // namespace

CUnicodeText::CUnicodeText(std::span<const uint8_t> text, const RecognizedForm& form)
    : Form(form),
      Text(LanguageSample(DecodeUnicode(text, form, kLanguageSampleLength + 1))),
      Nothing(std::span<const uint8_t>{}) {}

const CPreparedText& CUnicodeText::ForCharset(int32_t charsetId) const {
  const CharsetMap* map = FindCharsetMap(charsetId);
  if (map == nullptr) {
    return Nothing;
  }
  const auto index = static_cast<size_t>(charsetId);
  std::call_once(Once[index], [&] {
    const std::vector<uint8_t> bytes = CCharsetEncoder(*map).Encode(Text);
    Prepared[index].emplace(bytes);
  });
  return *Prepared[index];
}
