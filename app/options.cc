/*
 * Parses the command line into Options. FindOption matches each argument against a fixed spelling
 * table, and ParseOptions takes the following argument as the value when the option needs one.
 * Helpers turn values into a language tag, weights and a line count. A later option overwrites an
 * earlier one, except /models, which appends.
 */
#include "app/options.h"

#include <algorithm>

#include "app/decimal.h"
#include "core/ascii_case.h"

namespace {

enum class OptionName {
  Threshold,
  Language,
  Charset,
  Collect,
  Ignore,
  Detect,
  Weights,
  Robust,
  Top,
  Batch,
  BatchNul,
  Models,
  Version,
  List,
  Compile,
};

// TakesValue is true unless an entry passes false, as /robust, /version, --version and /list do.
struct OptionSpelling {
  std::u16string_view Text;
  OptionName Name;
  bool TakesValue = true;
};

// Matched in this order; the first match decides.
constexpr OptionSpelling kOptionSpellings[] = {
    {u"/threshold", OptionName::Threshold},
    {u"/language", OptionName::Language},
    {u"/charset", OptionName::Charset},
    {u"/collect", OptionName::Collect},
    {u"/ignore", OptionName::Ignore},
    {u"/detect", OptionName::Detect},
    {u"/weights", OptionName::Weights},
    {u"/robust", OptionName::Robust, false},
    {u"/top", OptionName::Top},
    {u"/batch", OptionName::Batch},
    {u"/batch0", OptionName::BatchNul},
    {u"/models", OptionName::Models},
    {u"/version", OptionName::Version, false},
    {u"--version", OptionName::Version, false},
    {u"/list", OptionName::List, false},
    {u"/compile", OptionName::Compile},
};

const OptionSpelling* FindOption(std::u16string_view argument) {
  for (const OptionSpelling& option : kOptionSpellings) {
    // Matching is whole and ASCII-case-blind: "/BATCH" finds /batch, and "/batch0" finds only its
    // own entry because its full text differs.
    if (EqualsIgnoringAsciiCase(argument, option.Text)) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

void SetLanguageTag(std::u16string_view value, LanguageTag& tag) {
  // Only a-z is upper-cased; each unit keeps just its low byte, and "en" sets the first two bytes
  // to 'E' and 'N'.
  for (size_t j = 0; j < tag.Bytes.size() && j < value.size(); ++j) {
    auto byte = static_cast<uint8_t>(value[j] & 0xFF);
    if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<uint8_t>(byte - 'a' + 'A');
    }
    tag.Bytes[j] = byte;
  }
}

std::array<double, 3> ParseWeights(std::u16string_view value) {
  std::array<double, 3> weights = {1.0, 50.0, 100.0};
  size_t p = 0;
  // Each round reads one number and skips the commas after it. A field without digits reads 0 and
  // uses nothing, so "2,,5" gives 2, 5, 100, ",5" gives 0, 5, 100 and an empty value gives 0, 50,
  // 100.
  for (size_t k = 0; k < weights.size(); ++k) {
    size_t consumed = 0;
    weights[k] = ReadDecimal(value.substr(p), consumed);
    p += consumed;
    if (p == value.size()) {
      break;
    }
    while (p < value.size() && value[p] == u',') {
      ++p;
    }
  }
  return weights;
}

bool ParseOptions(std::span<const std::u16string> arguments, Options& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const OptionSpelling* option = FindOption(arguments[i]);
    // A value-taking option in last place is skipped rather than failing, so "/detect" alone
    // leaves Mode at None.
    if (option == nullptr || (option->TakesValue && i + 1 == arguments.size())) {
      continue;
    }
    const std::u16string_view value = option->TakesValue ? arguments[++i] : std::u16string_view();
    switch (option->Name) {
      case OptionName::Threshold: {
        size_t consumed = 0;
        // The value is a percentage: "0.003" becomes the default 0.00003, and a value without
        // digits gives 0.
        options.ThresholdFraction = ReadDecimal(value, consumed) / 100;
        break;
      }
      case OptionName::Language:
        SetLanguageTag(value, options.Language);
        break;
      case OptionName::Charset:
        options.CharsetId = GetCharsetId(value);
        // Compared as unsigned: the UTF ids 100..104 and "auto" (1000).
        if (static_cast<uint32_t>(options.CharsetId) >= kCharsetIdUtf8) {
          return false;
        }
        break;
      case OptionName::Collect:
      case OptionName::Detect:
        options.InputPath = value;
        options.Mode = option->Name == OptionName::Collect ? RunMode::Collect : RunMode::Detect;
        break;
      case OptionName::Ignore:
        options.IgnorePath = value;
        break;
      case OptionName::Weights:
        options.Weights = ParseWeights(value);
        break;
      case OptionName::Robust:
        options.Robust = true;
        break;
      case OptionName::Top:
        options.TopValue = std::u16string(value);
        break;
      case OptionName::Batch:
      case OptionName::BatchNul:
        options.BatchListPath = value;
        options.BatchSeparator = option->Name == OptionName::Batch ? u'\n' : u'\0';
        options.Mode = RunMode::Batch;
        break;
      case OptionName::Models:
        options.ModelFolders.emplace_back(value);
        break;
      case OptionName::Version:
        options.Mode = RunMode::Version;
        break;
      case OptionName::List:
        options.Mode = RunMode::List;
        break;
      case OptionName::Compile:
        options.CompileFolder = value;
        options.Mode = RunMode::Compile;
        break;
    }
  }
  return true;
}

std::optional<uint32_t> ParseLineCount(std::u16string_view value) {
  if (value.empty()) {
    return std::nullopt;
  }
  uint64_t count = 0;
  for (const char16_t c : value) {
    if (c < u'0' || c > u'9') {
      return std::nullopt;
    }
    // Clamping at each step keeps count at most UINT32_MAX, so count * 10 + 9 fits in 64 bits
    // however many digits come: "99999999999" gives UINT32_MAX.
    count = std::min<uint64_t>(count * 10 + static_cast<uint64_t>(c - u'0'), UINT32_MAX);
  }
  // "0" and "000" are refused because the count must be at least 1.
  if (count == 0) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(count);
}
