// Test support: a deterministic pseudo-text that looks like single-byte prose
// (words of weighted letters, a few Latin-1 letters, punctuation and line
// breaks), so that models have many sequences with widely varied counts;
// the same letters written in EBCDIC; and random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kesto_test {

inline std::vector<uint8_t> MakePseudoText(size_t size, uint32_t seed) {
  // Letters with rough English weights, plus four ISO-8859-1 letters.
  static constexpr char kLetters[] = "etaoinshrdlcumwfgypbvkjxqz";
  static constexpr int kWeights[] = {127, 91, 82, 75, 70, 67, 63, 61, 60, 43, 40, 28, 28,
                                     24,  24, 22, 20, 20, 19, 15, 10, 8,  2,  2,  1,  1};
  static constexpr uint8_t kLatin1[] = {0xE4, 0xF6, 0xFC, 0xDF};
  std::mt19937 random(seed);
  std::discrete_distribution<int> letter(std::begin(kWeights), std::end(kWeights));
  std::uniform_int_distribution<int> wordLength(1, 9);
  std::uniform_int_distribution<int> percent(0, 99);
  std::vector<uint8_t> text;
  text.reserve(size + 16);
  while (text.size() < size) {
    const int length = wordLength(random);
    for (int i = 0; i < length; ++i) {
      if (percent(random) == 0) {
        text.push_back(kLatin1[static_cast<size_t>(percent(random)) % 4]);
      } else {
        const auto c = static_cast<uint8_t>(kLetters[letter(random)]);
        text.push_back(i == 0 && percent(random) < 5 ? static_cast<uint8_t>(c - 'a' + 'A') : c);
      }
    }
    const int separator = percent(random);
    if (separator < 6) {
      text.push_back(',');
    } else if (separator < 10) {
      text.push_back('.');
    }
    text.push_back(separator >= 95 ? '\n' : ' ');
  }
  text.resize(size);
  return text;
}

/// A pseudo-text of another language: the letters a-z of MakePseudoText
/// in reverse order of their weights (e becomes z, t becomes q, ...), so its
/// words are plainly not English.
inline std::vector<uint8_t> MakeOtherLanguageText(size_t size, uint32_t seed) {
  static constexpr char kByWeight[] = "etaoinshrdlcumwfgypbvkjxqz";
  std::vector<uint8_t> text = MakePseudoText(size, seed);
  for (uint8_t& c : text) {
    if (c >= 'a' && c <= 'z') {
      const size_t rank = static_cast<size_t>(
          std::char_traits<char>::find(kByWeight, 26, static_cast<char>(c)) - kByWeight);
      c = static_cast<uint8_t>(kByWeight[25 - rank]);
    }
  }
  return text;
}

/// A pseudo-text in EBCDIC: cp037 and cp500 write a-i, j-r and s-z at 0x81,
/// 0x91 and 0xA2, the space and the line break (as a space) at 0x40.
inline std::vector<uint8_t> ToEbcdic(std::vector<uint8_t> text) {
  for (uint8_t& c : text) {
    if (c >= 'a' && c <= 'i') {
      c = static_cast<uint8_t>(0x81 + (c - 'a'));
    } else if (c >= 'j' && c <= 'r') {
      c = static_cast<uint8_t>(0x91 + (c - 'j'));
    } else if (c >= 's' && c <= 'z') {
      c = static_cast<uint8_t>(0xA2 + (c - 's'));
    } else if (c == ' ' || c == '\n') {
      c = 0x40;
    }
  }
  return text;
}

/// `size` bytes of every value, uniformly at random: text of many distinct sequences.
inline std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(random());
  }
  return bytes;
}

}  // namespace kesto_test
