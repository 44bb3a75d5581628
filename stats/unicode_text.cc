#include "stats/unicode_text.h"

#include <vector>

#include "charset/charset_encoder.h"

CUnicodeText::CUnicodeText(std::span<const uint8_t> text, const RecognizedForm& form)
    : Form(form), Text(DecodeUnicode(text, form)), Nothing(std::span<const uint8_t>{}) {}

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
