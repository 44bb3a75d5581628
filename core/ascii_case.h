// Comparing names without regard to ASCII case: options, file extensions and
// charset names are typed in any case, but only "A".."Z" fold to "a".."z".
// Folding any other letter would let lookalikes (a dotted capital I, fullwidth
// letters, the Kelvin sign) match by accident.
#pragma once

#include <cstddef>
#include <string_view>

/// `c` with "A".."Z" mapped to "a".."z"; every other code unit as it is.
constexpr char16_t FoldAsciiCase(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

/// Whether `a` and `b` have the same length and every code unit is equal
/// after FoldAsciiCase.
constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
      return false;
    }
  }
  return true;
}

/// Whether `text` ends with `suffix` without regard to ASCII case.
constexpr bool EndsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}
