// Tests of writing Unicode text in a registry charset: the same bytes as the
// training encoder on a sample for every charset, and the rules one by one.
#include "charset/charset_encoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charset/charset_registry.h"
#include "stats/unicode_form.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Looks up the charset's map. A missing map fails the test and yields no bytes, so the caller can
// go on comparing.
Bytes Encode(int32_t charsetId, std::u32string_view text) {
  const CharsetMap* map = FindCharsetMap(charsetId);
  EXPECT_NE(map, nullptr) << charsetId;
  return map == nullptr ? Bytes{} : CCharsetEncoder(*map).Encode(text);
}

// Reads the whole file as bytes; a file that can't be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// 64-bit FNV-1a: each byte is XORed in and the value is then multiplied by the FNV prime, wrapping
// modulo 2^64.
uint64_t Fnv1a64(const Bytes& data) {
  uint64_t value = 0xCBF29CE484222325u;
  for (uint8_t byte : data) {
    value = (value ^ byte) * 0x100000001B3u;
  }
  return value;
}

// tools/models/encoder_golden.py writes the sample and what the training encoder makes of it.
TEST(CharsetEncoderTest, WritesTheSampleAsTheTrainingEncoderDoesInEveryCharset) {
  const std::string sample = ReadFile(KESTO_SOURCE_DIR "/tests/charset/encoder_sample.txt");
  // Stops the test if the sample is missing or empty, since every comparison below would then be
  // about nothing.
  ASSERT_FALSE(sample.empty());
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(sample.data()),
                                       sample.size());
  // Decoded once as UTF-8, so every charset encodes the same text.
  const std::u32string text = DecodeUnicode(bytes, {UnicodeForm::Utf8, 0});
  std::istringstream golden(ReadFile(KESTO_SOURCE_DIR "/tests/charset/encoder_golden.txt"));
  int charsets = 0;
  // Each data line holds the id, the byte length, the digest in hex and the name; blank lines and
  // '#' lines are skipped.
  for (std::string line; std::getline(golden, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    int32_t id = 0;
    size_t length = 0;
    std::string digest;
    std::string name;
    fields >> id >> length >> digest >> name;
    const Bytes encoded = Encode(id, text);
    EXPECT_EQ(encoded.size(), length) << name;
    EXPECT_EQ(Fnv1a64(encoded), std::stoull(digest, nullptr, 16)) << name;
    ++charsets;
  }
  // One line is needed per single-byte charset, so a charset left out of the golden file fails
  // here.
  EXPECT_EQ(charsets, kSingleByteCharsetCount);
}

struct EncodeCase {
  const char* Name;
  int32_t CharsetId;
  std::u32string Text;
  Bytes Expected;
};

// Expected bytes from modelset.training_bytes.
TEST(CharsetEncoderTest, FoldsMarksAndDropsAsTheTrainingEncoder) {
  // Each kept line ends with 0x0a, or 0x25 in EBCDIC. Leading and trailing blanks are dropped,
  // runs of spaces collapse and empty lines vanish. The empty text gives no bytes, and so does a
  // line of mostly letters the charset lacks.
  const EncodeCase cases[] = {
      {"typographic quotes, ellipsis and no-break space fold",
       0,
       U"\u201cA\u201d b\u2026 c\u00a0d",
       {0x22, 0x41, 0x22, 0x20, 0x62, 0x2e, 0x2e, 0x2e, 0x20, 0x63, 0xa0, 0x64, 0x0a}},
      {"letters the charset lacks become DEL",
       0,
       U"Stra\u00dfe \u0434\u043e\u043c x\u0434y",
       {0x53, 0x74, 0x72, 0x61, 0xdf, 0x65, 0x20, 0x7f, 0x7f, 0x7f, 0x20, 0x78, 0x7f, 0x79, 0x0a}},
      {"a line of mostly marks is left out", 0, U"\u0434\u043e\u043c \u0434\u043e\u043c ab", {}},
      {"Arabic presentation forms and lam-alef",
       36,
       U"\u0627\u0644\u0633\u0644\u0627\u0645 \u06a9\u062a\u0627\u0628",
       {0xc7, 0xe4, 0xd3, 0x9e, 0xef, 0x20, 0xe3, 0xca, 0xa8, 0xa9, 0x0a}},
      {"Vietnamese tone marks apart", 24, U"Vi\u1ec7t", {0x56, 0x69, 0xea, 0xf2, 0x74, 0x0a}},
      {"EBCDIC line breaks", 56, U"ab\ncd", {0x81, 0x82, 0x25, 0x83, 0x84, 0x25}},
      {"Arabic charsets leave a gap", 5, U"a \u0434 b", {0x61, 0x20, 0x00, 0x20, 0x62, 0x0a}},
      {"runs of spaces and empty lines",
       0,
       U"  a   b \n\n \r\nc",
       {0x61, 0x20, 0x62, 0x0a, 0x63, 0x0a}},
      {"empty text", 0, U"", {}},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(Encode(c.CharsetId, c.Text), c.Expected) << c.Name;
  }
}

TEST(CharsetEncoderTest, EveryRegistryCharsetHasAMapAndNoOtherIdHasOne) {
  // Ids from -1 through kCharsetIdUtf32Be: a map must exist exactly for 0 up to
  // kSingleByteCharsetCount - 1.
  for (int32_t id = -1; id <= kCharsetIdUtf32Be; ++id) {
    EXPECT_EQ(FindCharsetMap(id) != nullptr, id >= 0 && id < kSingleByteCharsetCount) << id;
  }
}

}  // namespace
