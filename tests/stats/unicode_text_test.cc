// Tests of a Unicode text scored in each model's own charset.
#include "stats/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Single bytes E4 (ä in ISO-8859-1) and 7F (DEL, the mark) count 1 and 1000.
SequenceTables MarkAndUmlautTables() {
  SequenceTables tables;
  tables[0] = {{0xE4, 1.0}, {0x7F, 1000.0}};
  return tables;
}

constexpr double kWeights[kTableCount] = {1, 50, 500};

double ScoreOf(const Bytes& bytes) {
  return CPreparedText(bytes).Score(MarkAndUmlautTables(), kWeights);
}

Bytes Utf8(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

TEST(UnicodeTextTest, EachCharsetScoresTheTextAsItWritesIt) {
  const CUnicodeText text(Utf8("\xC3\xA4x \xC3\xA4x \xC3\xA4x ab ab ab"), {UnicodeForm::Utf8, 0});
  EXPECT_EQ(text.FormCharsetId(), kCharsetIdUtf8);
  // ISO-8859-1 has ä; KOI8-R writes the mark in its place.
  EXPECT_EQ(text.ForCharset(0).Score(MarkAndUmlautTables(), kWeights),
            ScoreOf(Utf8("\xE4x \xE4x \xE4x ab ab ab\n")));
  EXPECT_EQ(text.ForCharset(50).Score(MarkAndUmlautTables(), kWeights),
            ScoreOf(Utf8("\x7Fx \x7Fx \x7Fx ab ab ab\n")));
  // No charset map: nothing to score.
  EXPECT_EQ(text.ForCharset(kCharsetIdUtf8).Score(MarkAndUmlautTables(), kWeights), 0.0);
  EXPECT_EQ(text.ForCharset(-1).Score(MarkAndUmlautTables(), kWeights), 0.0);
}

TEST(UnicodeTextTest, OnlyTheFirstCharactersUpToASpaceAreScored) {
  // Words of three letters and a space: the sample ends with the last whole word
  // within kLanguageSampleLength characters.
  std::string long_text;
  while (long_text.size() < 2 * kLanguageSampleLength) {
    long_text +=
        "\xC3\xA4"
        "bc ";
  }
  const CUnicodeText text(Utf8(long_text), {UnicodeForm::Utf8, 0});
  Bytes expected;
  for (size_t words = 0; words < kLanguageSampleLength / 4; ++words) {
    const Bytes word = Utf8(words == 0 ? "\xE4"
                                         "bc"
                                       : " \xE4"
                                         "bc");
    expected.insert(expected.end(), word.begin(), word.end());
  }
  expected.push_back('\n');
  EXPECT_EQ(text.ForCharset(0).Score(MarkAndUmlautTables(), kWeights), ScoreOf(expected));
}

}  // namespace
