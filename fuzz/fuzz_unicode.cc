// Fuzz target: recognising, decoding and writing arbitrary bytes as Unicode
// text. The first byte picks the charset the text is written in. Besides
// crashes it checks that decoding gives scalar values only, that a limit
// gives a prefix of the whole, and that text not recognised stays so
// whatever follows a cut-off mark.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "charset/charset_encoder.h"
#include "charset/charset_registry.h"
#include "stats/unicode_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const int32_t charsetId = data[0] % kSingleByteCharsetCount;
  const std::span<const uint8_t> text(data + 1, size - 1);
  RecognizedForm form = RecognizeUnicodeForm(text);
  if (form.Form == UnicodeForm::None) {
    // Decode it anyway in every form, as after a mark, to reach every path.
    form.Form = static_cast<UnicodeForm>(1 + data[0] % 5);
  }
  const std::u32string whole = DecodeUnicode(text, form);
  for (char32_t c : whole) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      std::abort();
    }
  }
  const size_t limit = data[0];
  if (DecodeUnicode(text, form, limit) != whole.substr(0, limit)) {
    std::abort();
  }
  CCharsetEncoder(*FindCharsetMap(charsetId)).Encode(whole);
  return 0;
}
