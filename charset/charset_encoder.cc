/*
 * Encodes UTF-32 text into the bytes of one charset map, line by line and word by word. Each word
 * is first folded whole, through rewrites, direct byte entries, Arabic presentation-form shaping
 * and dropped format characters. A word that fails is redone in runs, with each character that
 * cannot be encoded written as the map's mark byte. A line whose marks exceed half its characters
 * is dropped, and each kept line ends with the map's newline byte.
 */
#include "charset/charset_encoder.h"

#include <algorithm>
#include <span>

namespace {

// Codes below this are found by index; the rest (CJK and above) by search.
constexpr char32_t kDenseLimit = 0x3000;
constexpr char32_t kLam = 0x0644;

// The ranges are sorted by First and do not overlap. upper_bound finds the first range starting
// after c, so only the range before it can hold c.
bool InRanges(std::span<const CodeRange> ranges, char32_t c) {
  const auto it =
      std::upper_bound(ranges.begin(), ranges.end(), c,
                       [](char32_t code, const CodeRange& r) { return code < r.First; });
  return it != ranges.begin() && c <= std::prev(it)->Last;
}

char JoiningType(char32_t c) {
  const std::span<const JoiningEntry> types = ArabicJoiningTypes();
  const auto it =
      std::lower_bound(types.begin(), types.end(), c,
                       [](const JoiningEntry& e, char32_t code) { return e.Code < code; });
  // A code absent from the table counts as 'U', non-joining.
  return it != types.end() && it->Code == c ? it->Type : 'U';
}

/// The joining type of the nearest character before (`step` -1) or after (+1)
/// position `i` that is not a non-spacing mark, and its position.
char Neighbour(const std::u32string& word, size_t i, int step, size_t& at) {
  // Non-spacing marks are skipped so a letter joins across them. Running off either end returns
  // 'U'; off the start, at wraps to the largest size_t.
  std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + step;
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(word.size());
  while (j >= 0 && j < size && InRanges(NonSpacingMarks(), word[static_cast<size_t>(j)])) {
    j += step;
  }
  at = static_cast<size_t>(j);
  return j >= 0 && j < size ? JoiningType(word[at]) : 'U';
}

using Form = ShapeEntry::Form;

/// The forms to try, in order, when `form` is wanted: a shaped code page has
/// two forms of most letters and one of some.
std::span<const Form> FallbackForms(Form form) {
  // Each list starts with the wanted form, then the nearest substitutes.
  static constexpr Form kIsolated[] = {Form::Isolated, Form::Final};
  static constexpr Form kFinal[] = {Form::Final, Form::Isolated};
  static constexpr Form kInitial[] = {Form::Initial, Form::Medial, Form::Isolated, Form::Final};
  static constexpr Form kMedial[] = {Form::Medial, Form::Initial, Form::Final, Form::Isolated};
  switch (form) {
    case Form::Isolated:
      return kIsolated;
    case Form::Final:
      return kFinal;
    case Form::Initial:
      return kInitial;
    case Form::Medial:
      break;
  }
  return kMedial;
}

bool WriteForm(const ShapeEntry* entry, Form wanted, std::vector<uint8_t>& out) {
  if (entry == nullptr) {
    return false;
  }
  for (Form form : FallbackForms(wanted)) {
    // A negative value marks a form the charset does not have.
    if (entry->Forms[form] >= 0) {
      out.push_back(static_cast<uint8_t>(entry->Forms[form]));
      return true;
    }
  }
  return false;
}

bool IsLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

}  // namespace

// DenseIndex stores the entry index plus one, so 0 means no entry. The loop stops at the first
// code of 0x3000 or more, which relies on the entries being sorted by code, as the search in Find
// also does.
CCharsetEncoder::CCharsetEncoder(const CharsetMap& map) : Map(map), DenseIndex(kDenseLimit, 0) {
  for (size_t k = 0; k < map.EntryCount && map.Entries[k].Code < kDenseLimit; ++k) {
    DenseIndex[map.Entries[k].Code] = static_cast<uint16_t>(k + 1);
  }
}

const CharsetMapEntry* CCharsetEncoder::Find(char32_t c) const {
  if (c < kDenseLimit) {
    const uint16_t index = DenseIndex[c];
    // For example, if Entries[4] has code 0xE9, then DenseIndex[0xE9] is 5 and this returns
    // &Entries[4].
    return index == 0 ? nullptr : &Map.Entries[index - 1];
  }
  const std::span<const CharsetMapEntry> entries(Map.Entries, Map.EntryCount);
  const auto it =
      std::lower_bound(entries.begin(), entries.end(), c,
                       [](const CharsetMapEntry& e, char32_t code) { return e.Code < code; });
  return it != entries.end() && it->Code == c ? &*it : nullptr;
}

const ShapeEntry* CCharsetEncoder::FindShape(char32_t first, char32_t second) const {
  const std::span<const ShapeEntry> shapes(Map.Shapes, Map.ShapeCount);
  // The shapes are sorted by the pair (First, Second); a single letter is stored with Second 0.
  const auto it = std::lower_bound(shapes.begin(), shapes.end(), std::pair{first, second},
                                   [](const ShapeEntry& e, std::pair<char32_t, char32_t> key) {
                                     return std::pair{e.First, e.Second} < key;
                                   });
  return it != shapes.end() && it->First == first && it->Second == second ? &*it : nullptr;
}

// The presentation form of the Arabic letter at `i` that its neighbours call for; a lam
// followed by an alef becomes one ligature where the charset has it.
bool CCharsetEncoder::Shape(const std::u32string& word, size_t i, std::vector<uint8_t>& out,
                            size_t& used) const {
  const char32_t c = word[i];
  size_t at = 0;
  const bool joinsBefore = Neighbour(word, i, -1, at) == 'D';
  // This second call overwrites at, leaving it at the next character that is not a mark.
  const char after = Neighbour(word, i, +1, at);
  // The ligature applies only to an alef right after the lam, with no mark between them. It takes
  // the final form when the lam joins the letter before it, and the isolated form otherwise. If
  // the charset has no ligature, the lam is shaped alone below.
  if (c == kLam && at == i + 1 && after == 'R' &&
      WriteForm(FindShape(kLam, word[at]), joinsBefore ? Form::Final : Form::Isolated, out)) {
    used = 2;
    return true;
  }
  // A letter joins forward only if it is dual-joining and the next letter can join on its right
  // ('D' or 'R').
  const bool joinsAfter = JoiningType(c) == 'D' && (after == 'D' || after == 'R');
  // For example, a dual-joining letter between two dual-joining letters gets Medial; the same
  // letter at a word's start gets Initial.
  const Form form = joinsBefore ? (joinsAfter ? Form::Medial : Form::Final)
                                : (joinsAfter ? Form::Initial : Form::Isolated);
  used = 1;
  return WriteForm(FindShape(c, 0), form, out);
}

bool CCharsetEncoder::FoldWord(std::u32string& word, std::vector<uint8_t>& out) const {
  const size_t start = out.size();
  for (size_t i = 0; i < word.size();) {
    const CharsetMapEntry* entry = Find(word[i]);
    // The rewrite replaces the character in place and the same position is examined again, so
    // rewrites chain.
    if (entry != nullptr && entry->Rewrite != 0) {
      word[i] = entry->Rewrite;
      continue;
    }
    if (entry != nullptr) {
      out.insert(out.end(), entry->Bytes, entry->Bytes + entry->Length);
      ++i;
      continue;
    }
    size_t used = 0;
    if (Shape(word, i, out, used)) {
      i += used;
      continue;
    }
    // A format character with no mapping and no shape is dropped.
    if (InRanges(FormatCharacters(), word[i])) {
      ++i;
      continue;
    }
    // On failure, the bytes written for this word are removed, leaving out as it was on entry.
    out.resize(start);
    return false;
  }
  return true;
}

// Writes one word and returns the number of marks written. A U+0000 in a word that cannot be
// folded whole ends a run and is written as nothing, as in the training encoder.
size_t CCharsetEncoder::WriteWord(std::u32string_view word, std::vector<uint8_t>& out) const {
  // FoldWord rewrites its argument in place, so a copy is folded.
  std::u32string scratch(word);
  if (FoldWord(scratch, out)) {
    return 0;
  }
  size_t marks = 0;
  std::vector<uint8_t> ignored;
  size_t runStart = 0;
  // k runs one past the end with c 0, so the last run is flushed. Each character is first folded
  // alone; one that folds extends the current run. One that does not ends the run, which is then
  // folded whole so shaping sees its neighbours. For example, "ab?c" writes "ab", one mark, then
  // "c", and returns 1.
  for (size_t k = 0; k <= word.size(); ++k) {
    const char32_t c = k < word.size() ? word[k] : 0;
    scratch.assign(1, c);
    ignored.clear();
    if (c != 0 && FoldWord(scratch, ignored)) {
      continue;
    }
    if (k > runStart) {
      scratch.assign(word.substr(runStart, k - runStart));
      if (!FoldWord(scratch, out)) {
        // Even when every character of a run folds alone, the run folded together can fail; then
        // every character of it becomes a mark.
        out.insert(out.end(), k - runStart, Map.Mark);
        marks += k - runStart;
      }
    }
    if (c != 0) {
      out.push_back(Map.Mark);
      ++marks;
    }
    runStart = k + 1;
  }
  return marks;
}

std::vector<uint8_t> CCharsetEncoder::Encode(std::u32string_view text) const {
  std::vector<uint8_t> out;
  // The extra eighth leaves room for multi-byte entries and word separators.
  out.reserve(text.size() + text.size() / 8);
  std::vector<uint8_t> line;
  size_t p = 0;
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !IsLineBreak(text[end])) {
      ++end;
    }
    line.clear();
    size_t marks = 0;
    size_t characters = 0;
    for (size_t w = p; w < end;) {
      size_t wordEnd = w;
      // Only U+0020 separates words. Repeated spaces give empty words, which are skipped, so one
      // Space byte is written between kept words.
      while (wordEnd < end && text[wordEnd] != U' ') {
        ++wordEnd;
      }
      if (wordEnd > w) {
        if (characters > 0) {
          line.push_back(Map.Space);
        }
        marks += WriteWord(text.substr(w, wordEnd - w), line);
        // characters counts the code points of the words, not the spaces between them.
        characters += wordEnd - w;
      }
      w = wordEnd + 1;
    }
    // For example, a 10-character line with 5 marks is kept, but one with 6 is dropped. An empty
    // or all-space line writes nothing, not even a newline.
    if (characters > 0 && marks * 2 <= characters) {
      out.insert(out.end(), line.begin(), line.end());
      out.push_back(Map.Newline);
    }
    // CR followed by LF is skipped as one break; any other break character is skipped alone.
    p = end + (end + 1 < text.size() && text[end] == U'\r' && text[end + 1] == U'\n' ? 2 : 1);
  }
  return out;
}
