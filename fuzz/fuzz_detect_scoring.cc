// Fuzz target: the path a detect takes for each statistics file, on arbitrary
// bytes read from memory: the reader, then the scoring of a prepared text
// against what it read, with arbitrary weights. Checks that a file loads
// exactly when it has the magic, that only keys of a table's length are kept,
// and that the score is, bit for bit, the plain definition over the entries
// of the file (the later of two entries of one key counts). A repeat count
// copies the file's last entry many times, so that inputs far beyond the
// fuzzer's length limit reach the folding of repeated keys.
//
// Input: 2 bytes text length, 24 bytes of three weights, 1 byte repeat
// count, the text, then the statistics file's bytes.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "stats/score.h"
#include "stats/stat_file.h"

namespace {

std::span<const uint8_t> Take(std::span<const uint8_t>& data, size_t size) {
  const std::span<const uint8_t> taken = data.first(std::min(size, data.size()));
  data = data.subspan(taken.size());
  return taken;
}

double ReadDouble(std::span<const uint8_t>& data) {
  uint8_t bytes[sizeof(double)] = {};
  const std::span<const uint8_t> taken = Take(data, sizeof bytes);
  std::memcpy(bytes, taken.data(), taken.size());
  return std::bit_cast<double>(bytes);
}

/// The tables a statistics file means, read by the format's rules on their
/// own: key -> the last value, for the keys of each table's length.
std::map<uint32_t, double> ReferenceTable(std::span<const uint8_t> file, int table, bool& magic) {
  const auto get32 = [&](size_t at) {
    return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                 static_cast<uint32_t>(file[at + 3]) << 24);
  };
  magic = file.size() >= 4 && get32(0) == 0x54415453;
  std::map<uint32_t, double> values;
  size_t at = 16;
  for (int n = 0; n < kTableCount; ++n) {
    if (at + 12 > file.size() || get32(at) != 0x4C425453) {
      break;
    }
    const uint32_t count = get32(at + 8);
    at += 12;
    for (uint32_t i = 0; i < count; ++i, at += 12) {
      if (at + 12 > file.size()) {
        return values;  // an entry cut short ends the file
      }
      const uint32_t key = get32(at);
      if (n == table && IsSequenceKeyOf(n, key)) {
        double value;
        std::memcpy(&value, file.data() + at + 4, sizeof value);
        values[key] = value;
      }
    }
  }
  return values;
}

double ReferenceScore(const std::map<uint32_t, double> (&tables)[kTableCount],
                      std::span<const uint8_t> text, const double (&weights)[kTableCount]) {
  double sums[kTableCount] = {0, 0, 0};
  for (size_t p = 0; p + 4 < text.size(); ++p) {
    uint32_t key = 0;
    for (int n = 0; n < kTableCount; ++n) {
      key |= static_cast<uint32_t>(text[p + n]) << (8 * n);
      if (const auto found = tables[n].find(key); found != tables[n].end()) {
        sums[n] += found->second;
      }
    }
  }
  return (weights[0] * sums[0] + weights[1] * sums[1]) + weights[2] * sums[2];
}

bool SameDouble(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const std::span<const uint8_t> lengthBytes = Take(input, 2);
  const size_t textLength =
      lengthBytes.size() == 2 ? static_cast<size_t>(lengthBytes[0] | lengthBytes[1] << 8) : 0;
  double weights[kTableCount];
  for (double& weight : weights) {
    weight = ReadDouble(input);
  }
  const std::span<const uint8_t> repeatByte = Take(input, 1);
  const size_t repeats = repeatByte.empty() ? 0 : size_t{repeatByte[0]} * 512;
  const std::span<const uint8_t> text = Take(input, textLength);

  std::vector<uint8_t> file(input.begin(), input.end());
  if (file.size() >= 28) {
    const std::vector<uint8_t> last(file.end() - 12, file.end());
    for (size_t i = 0; i < repeats; ++i) {
      file.insert(file.end(), last.begin(), last.end());
    }
  }

  StatisticsFileContent content;
  const StatFileRead read = DecodeStatisticsFile(file, content);
  std::map<uint32_t, double> reference[kTableCount];
  bool magic = false;
  for (int n = 0; n < kTableCount; ++n) {
    reference[n] = ReferenceTable(file, n, magic);
  }
  if ((read == StatFileRead::Loaded) != magic || read == StatFileRead::BodyUnreadable) {
    std::abort();  // bytes in memory load exactly when they have the magic
  }
  if (read != StatFileRead::Loaded) {
    return 0;
  }
  for (int n = 0; n < kTableCount; ++n) {
    std::map<uint32_t, double> readValues;
    for (const SequenceFrequency& entry : content.Tables[n]) {
      if (!IsSequenceKeyOf(n, entry.Key)) {
        std::abort();
      }
      readValues[entry.Key] = entry.Value;
    }
    if (readValues.size() != reference[n].size()) {
      std::abort();
    }
    for (const auto& [key, value] : reference[n]) {
      if (!readValues.contains(key) || !SameDouble(readValues[key], value)) {
        std::abort();  // the later of two entries of one key counts
      }
    }
  }
  const CPreparedText prepared(text);
  const double score = prepared.Score(content.Tables, weights);
  if (!SameDouble(score, ReferenceScore(reference, text, weights))) {
    std::abort();
  }
  return 0;
}
