// Tests of the charset families against the charsets' own tables: the bytes
// called shared letters are exactly those every charset of the family writes
// an ASCII letter with.
#include "charset/charset_family.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "charset/charset_maps.h"

namespace {

constexpr int32_t kIso88591 = 0;
constexpr int32_t kEbcdicIds[] = {56, 57, 58, 59};

/// The one byte `charsetId` writes `letter` with, if it writes it with one.
std::optional<uint8_t> ByteOf(int32_t charsetId, char32_t letter) {
  const CharsetMap* map = FindCharsetMap(charsetId);
  if (map == nullptr) {
    return std::nullopt;
  }
  const CharsetMapEntry* end = map->Entries + map->EntryCount;
  const CharsetMapEntry* entry = std::find_if(
      map->Entries, end, [letter](const CharsetMapEntry& e) { return e.Code == letter; });
  if (entry == end || entry->Rewrite != 0 || entry->Length != 1) {
    return std::nullopt;
  }
  return entry->Bytes[0];
}

std::vector<char32_t> AsciiLetters() {
  std::vector<char32_t> letters;
  for (char32_t c = 'A'; c <= 'z'; ++c) {
    if (c <= 'Z' || c >= 'a') {
      letters.push_back(c);
    }
  }
  return letters;
}

TEST(CharsetFamilyTest, SharedLettersAreTheBytesEveryCharsetOfTheFamilyWritesALetterWith) {
  struct Case {
    CharsetFamily Family;
    std::vector<int32_t> Ids;
  };
  const Case cases[] = {
      {CharsetFamily::Ascii, {kIso88591}},
      {CharsetFamily::Ebcdic, {std::begin(kEbcdicIds), std::end(kEbcdicIds)}},
  };
  for (const Case& c : cases) {
    std::vector<bool> expected(256, false);
    for (const char32_t letter : AsciiLetters()) {
      const std::optional<uint8_t> first = ByteOf(c.Ids.front(), letter);
      ASSERT_TRUE(first.has_value()) << static_cast<char>(letter);
      for (const int32_t id : c.Ids) {
        EXPECT_EQ(ByteOf(id, letter), first) << id << " " << static_cast<char>(letter);
      }
      expected[*first] = true;
    }
    for (int byte = 0; byte < 256; ++byte) {
      const auto b = static_cast<uint8_t>(byte);
      EXPECT_EQ(IsSharedLetter(c.Family, b), expected[byte]) << byte;
    }
  }
}

// Each EBCDIC charset writes some ASCII signs at bytes of its own: the bytes
// of printable ASCII are checked per charset against its table.
TEST(CharsetFamilyTest, PrintableAsciiInEbcdicIsWhatEachEbcdicCharsetWritesAsciiWith) {
  for (const int32_t id : kEbcdicIds) {
    const CharsetMap* map = FindCharsetMap(id);
    ASSERT_NE(map, nullptr) << id;
    std::vector<bool> expected(256, false);
    for (char32_t c = 0x21; c < 0x7F; ++c) {
      const std::optional<uint8_t> byte = ByteOf(id, c);
      ASSERT_TRUE(byte.has_value()) << id << " " << static_cast<char>(c);
      expected[*byte] = true;
    }
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(IsPrintableAsciiInEbcdic(id, static_cast<uint8_t>(byte)), expected[byte])
          << id << " " << byte;
    }
  }
  // The exclamation mark moves: cp037 writes it at 0x5A, cp500 at 0x4F.
  EXPECT_EQ(ByteOf(56, U'!'), 0x5A);
  EXPECT_EQ(ByteOf(57, U'!'), 0x4F);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_FALSE(IsPrintableAsciiInEbcdic(kIso88591, static_cast<uint8_t>(byte))) << byte;
  }
}

}  // namespace
