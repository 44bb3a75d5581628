#include "stats/markup.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr uint8_t kSeparator = '\n';
// A tag or reference longer than this is not one: the '<' or '&' is text.
constexpr size_t kLongestTag = 4096;
constexpr size_t kLongestReference = 12;

bool IsAsciiLetter(uint8_t c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
bool IsAsciiDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

uint8_t FoldAscii(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c | 0x20) : c;
}

bool StartsWithIgnoringCase(std::span<const uint8_t> text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) {
    return false;
  }
  for (size_t j = 0; j < word.size(); ++j) {
    if (FoldAscii(text[at + j]) != static_cast<uint8_t>(word[j])) {
      return false;
    }
  }
  return true;
}

/// Where `word` (lower-case ASCII) next occurs at or after `from`, ignoring
/// ASCII case; the text's size when it does not.
size_t FindIgnoringCase(std::span<const uint8_t> text, size_t from, std::string_view word) {
  for (size_t at = from; at < text.size(); ++at) {
    if (StartsWithIgnoringCase(text, at, word)) {
      return at;
    }
  }
  return text.size();
}

/// The end (one past the '>') of the tag that starts with '<' at `at`, or 0
/// when no tag starts there.
size_t TagEnd(std::span<const uint8_t> text, size_t at) {
  if (at + 1 >= text.size()) {
    return 0;
  }
  const uint8_t next = text[at + 1];
  if (!IsAsciiLetter(next) && next != '/' && next != '!' && next != '?') {
    return 0;
  }
  if (StartsWithIgnoringCase(text, at, "<!--")) {
    // An unclosed comment runs to the end, as browsers read it.
    const size_t close = FindIgnoringCase(text, at + 4, "-->");
    return close == text.size() ? text.size() : close + 3;
  }
  if (StartsWithIgnoringCase(text, at, "<![cdata[")) {
    return at + 9;  // the marker only: the content is text
  }
  const size_t limit = std::min(text.size(), at + kLongestTag);
  for (size_t p = at + 1; p < limit; ++p) {
    if (text[p] == '>') {
      return p + 1;
    }
    if (text[p] == '<') {
      return 0;
    }
  }
  return 0;
}

/// The end of the element whose body is code, not text, when the tag ending
/// at `tagEnd` opens one: everything up to its closing tag goes.
size_t CodeBodyEnd(std::span<const uint8_t> text, size_t at, size_t tagEnd) {
  for (const std::string_view name : {std::string_view("script"), std::string_view("style")}) {
    const size_t after = at + 1 + name.size();
    if (after < tagEnd && StartsWithIgnoringCase(text, at + 1, name) &&
        !IsAsciiLetter(text[after])) {
      const std::string closing = "</" + std::string(name);
      const size_t close = FindIgnoringCase(text, tagEnd, closing);
      if (close == text.size()) {
        return text.size();
      }
      const size_t end = TagEnd(text, close);
      return end == 0 ? text.size() : end;
    }
  }
  return tagEnd;
}

/// The end of the character reference ("&amp;", "&#233;", "&#xE9;") that
/// starts at `at`, or 0 when none starts there.
size_t ReferenceEnd(std::span<const uint8_t> text, size_t at) {
  const size_t limit = std::min(text.size(), at + kLongestReference);
  size_t p = at + 1;
  if (p < limit && text[p] == '#') {
    ++p;
  }
  const size_t first = p;
  while (p < limit && (IsAsciiLetter(text[p]) || IsAsciiDigit(text[p]))) {
    ++p;
  }
  return p > first && p < limit && text[p] == ';' ? p + 1 : 0;
}

/// The end of the web address ("https://...", "www....") that starts at `at`,
/// or 0 when none starts there: it runs to white space, a quote or a bracket.
size_t AddressEnd(std::span<const uint8_t> text, size_t at) {
  const uint8_t first = FoldAscii(text[at]);
  if ((first != 'h' && first != 'f' && first != 'w') ||
      (at > 0 && (IsAsciiLetter(text[at - 1]) || IsAsciiDigit(text[at - 1])))) {
    return 0;
  }
  size_t p = 0;
  for (const std::string_view scheme : {"http://", "https://", "ftp://", "www."}) {
    if (StartsWithIgnoringCase(text, at, scheme)) {
      p = at + scheme.size();
      break;
    }
  }
  if (p == 0) {
    return 0;
  }
  while (p < text.size() && text[p] > ' ' && text[p] != 0x7F && text[p] != '"' && text[p] != '\'' &&
         text[p] != '<' && text[p] != '>') {
    ++p;
  }
  return p;
}

}  // namespace

std::vector<uint8_t> RemoveMarkup(std::span<const uint8_t> text) {
  std::vector<uint8_t> kept;
  kept.reserve(text.size());
  size_t p = 0;
  while (p < text.size()) {
    size_t end = 0;
    if (text[p] == '<') {
      const size_t tagEnd = TagEnd(text, p);
      end = tagEnd == 0 ? 0 : CodeBodyEnd(text, p, tagEnd);
    } else if (text[p] == '&') {
      end = ReferenceEnd(text, p);
    } else if (text[p] == ']' && StartsWithIgnoringCase(text, p, "]]>")) {
      end = p + 3;
    } else {
      end = AddressEnd(text, p);
    }
    if (end == 0) {
      kept.push_back(text[p++]);
    } else {
      kept.push_back(kSeparator);
      p = end;
    }
  }
  return kept;
}
