// Fuzz target: what a collect takes from outside besides the text: the
// ignore file and the language tag of the file name. The ignore file's bytes
// are written to a scratch file (removed after each run) and loaded as a
// collect loads them; the set must be the first 256 bytes up to a NUL, and a
// text collected with it must have no sequence holding an ignored byte. The
// file name made from the tag must stay one name in the current directory.
//
// Input: 4 bytes of tag, 1 byte charset id, 2 bytes ignore file length, the
// ignore file, then the text.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "charset/charset_registry.h"
#include "platform/native_string.h"
#include "stats/collect.h"
#include "stats/ignore_set.h"
#include "stats/stat_file_name.h"

namespace {

std::string ScratchPath() {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr ? directory : "/tmp") + "/kesto-fuzz-ignore-" +
         std::to_string(::getpid());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) {
    return 0;
  }
  LanguageTag tag;
  std::copy_n(data, 4, tag.Bytes.begin());
  const int32_t charsetId = data[4] % 64;
  const size_t ignoreLength = std::min<size_t>(data[5] | data[6] << 8, size - 7);
  const std::span<const uint8_t> ignoreBytes(data + 7, ignoreLength);
  const std::span<const uint8_t> text(data + 7 + ignoreLength, size - 7 - ignoreLength);

  const std::u16string charsetName(GetCharsetName(charsetId));
  const std::u16string name = StatisticsFileName(charsetName, tag);
  const bool slash = std::find(tag.Bytes.begin(), std::find(tag.Bytes.begin(), tag.Bytes.end(), 0),
                               '/') != std::find(tag.Bytes.begin(), tag.Bytes.end(), 0);
  if (!name.starts_with(charsetName + u".") || !name.ends_with(u".dat") ||
      name.size() > charsetName.size() + 9 || name.find(u'\0') != std::u16string::npos ||
      (!slash && name.find(u'/') != std::u16string::npos) ||
      platform::FromNativeString(platform::ToNativeString(name)) != name) {
    std::abort();
  }

  static const std::string path = ScratchPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::abort();
  }
  std::fwrite(ignoreBytes.data(), 1, ignoreBytes.size(), file);
  std::fclose(file);
  const auto ignoreSet = LoadIgnoreSet(platform::FromNativeString(path));
  std::remove(path.c_str());
  const size_t counted = std::min(ignoreBytes.size(), kMaxIgnoreBytes);
  const size_t setLength = static_cast<size_t>(
      std::find(ignoreBytes.begin(), ignoreBytes.begin() + counted, 0) - ignoreBytes.begin());
  if (!std::equal(ignoreBytes.begin(), ignoreBytes.begin() + setLength, ignoreSet.begin()) ||
      ignoreSet[setLength] != 0) {
    std::abort();  // the file's bytes up to 256 and a NUL replace the default
  }

  CStatistics model;
  CollectStatistics(model, ignoreSet.data(), text, 0.0);
  for (int n = 0; n < kTableCount; ++n) {
    uint32_t count = 0;
    const auto entries = model.Tables[n].GetEntries(count);
    for (uint32_t i = 0; i < count; ++i) {
      for (int b = 0; b <= n; ++b) {
        const uint8_t byte = static_cast<uint8_t>(entries[i].Key >> (8 * b));
        if (byte == 0 || std::find(ignoreSet.begin(), ignoreSet.begin() + setLength, byte) !=
                             ignoreSet.begin() + setLength) {
          std::abort();  // no counted sequence holds an ignored byte
        }
      }
    }
  }
  return 0;
}
