#include "stats/stat_file.h"

#include <algorithm>
#include <span>

#include "core/key_index.h"
#include "platform/file.h"
#include "stats/little_endian.h"
#include "stats/stat_entries.h"

namespace {

/// Folds the entries of one key into the key's first entry, which takes the
/// value of its last, keeping the order of first entries.
void FoldRepeatedKeys(std::vector<SequenceFrequency>& table) {
  CKeyIndex places;
  size_t kept = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const uint32_t place = places.Insert(table[i].Key);
    if (place == kept) {
      table[kept++] = table[i];
    } else {
      table[place].Value = table[i].Value;
    }
  }
  table.resize(kept);
}

/// Collects the entries into tables in file order. Whenever a table would
/// need more room, repeated keys are folded first, so that memory follows the
/// distinct keys (at most 2^8, 2^16 and 2^24 a table), never the number of
/// entries, which a sparse file repeats at no cost on disk. A file without
/// repeated keys is folded only from 64 Ki entries on, at each doubling of
/// its room.
class CTableCollector : public CStatEntryReceiver {
 public:
  explicit CTableCollector(SequenceTables& tables) : Tables(tables) {}

  void BeginTable(int n, uint32_t count) override {
    Tables[n].reserve(std::min<size_t>(count, kFoldFrom));
  }

  void TakeEntries(int n, std::span<const uint8_t> entries) override {
    std::vector<SequenceFrequency>& table = Tables[n];
    for (size_t at = 0; at < entries.size(); at += kStatEntrySize) {
      const uint32_t key = EntryKey(entries.data() + at);
      if (!IsSequenceKeyOf(n, key)) {
        continue;
      }
      if (table.size() == table.capacity() && table.size() >= kFoldFrom) {
        const size_t room = table.capacity();
        FoldRepeatedKeys(table);
        if (table.size() > room / 2) {
          table.reserve(2 * room);  // mostly distinct keys: fold again only at twice the size
        }
      }
      table.push_back({key, EntryValue(entries.data() + at)});
    }
  }

 private:
  static constexpr size_t kFoldFrom = size_t{1} << 16;
  SequenceTables& Tables;
};

/// The content from what reading gave: the header, and the tables unless the body could not be
/// read.
StatFileRead Finish(StatFileRead result, const StatFileHeader& header,
                    StatisticsFileContent& content) {
  if (result == StatFileRead::NotLoadable) {
    return result;
  }
  content.Language = header.Language;
  content.CharsetId = header.CharsetId;
  if (result == StatFileRead::BodyUnreadable) {
    content.Tables = {};
  }
  return result;
}

}  // namespace

std::vector<uint8_t> EncodeStatistics(const CStatistics& model, LanguageTag language,
                                      int32_t charsetId) {
  const SequenceTables tables = SnapshotTables(model);
  size_t total = 0;
  for (const auto& table : tables) {
    total += table.size();
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(kStatFileHeaderSize + kTableCount * kStatBlockHeaderSize + total * kStatEntrySize);
  AppendUint32(bytes, kStatFileMagic);
  bytes.insert(bytes.end(), language.Bytes.begin(), language.Bytes.end());
  AppendUint32(bytes, static_cast<uint32_t>(charsetId));
  AppendUint32(bytes, static_cast<uint32_t>(total));
  for (int n = 0; n < kTableCount; ++n) {
    AppendUint32(bytes, kStatBlockMagic);
    AppendUint32(bytes, static_cast<uint32_t>((n & 3) << 1) | (model.Flag & 1u));
    AppendUint32(bytes, static_cast<uint32_t>(tables[n].size()));
    for (const SequenceFrequency& entry : tables[n]) {
      AppendUint32(bytes, entry.Key);
      AppendDouble(bytes, entry.Value);
    }
  }
  return bytes;
}

bool SaveStatistics(const CStatistics& model, std::u16string_view path, LanguageTag language,
                    int32_t charsetId) {
  const std::vector<uint8_t> bytes = EncodeStatistics(model, language, charsetId);
  platform::CAtomicFileWriter writer;
  return writer.Create(path) && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

StatFileRead ReadStatisticsFile(std::u16string_view path, StatisticsFileContent& content) {
  content = {};
  std::vector<uint8_t> buffer;
  StatFileHeader header;
  CTableCollector collector(content.Tables);
  return Finish(ReadStatisticsEntries(path, buffer, header, collector), header, content);
}

StatFileRead DecodeStatisticsFile(std::span<const uint8_t> bytes, StatisticsFileContent& content) {
  content = {};
  StatFileHeader header;
  CTableCollector collector(content.Tables);
  return Finish(DecodeStatisticsEntries(bytes, header, collector), header, content);
}

bool ReadStatisticsHeader(std::u16string_view path, LanguageTag& language, int32_t& charsetId) {
  platform::CInputFile file;
  uint8_t bytes[kStatFileHeaderSize] = {};
  size_t got = 0;
  StatFileHeader header;
  if (!file.Open(path, platform::CInputFile::Links::Refuse) ||
      !file.Read(bytes, sizeof bytes, got) ||
      !DecodeStatisticsHeader(std::span(bytes, got), header)) {
    return false;
  }
  language = header.Language;
  charsetId = header.CharsetId;
  return true;
}

bool LoadStatistics(CStatistics& model, std::u16string_view path) {
  for (CFrequencyTable& table : model.Tables) {
    table.RemoveAll();
  }
  StatisticsFileContent content;
  const StatFileRead result = ReadStatisticsFile(path, content);
  if (result == StatFileRead::NotLoadable) {
    return false;
  }
  model.Language = content.Language;
  model.CharsetId = content.CharsetId;
  for (int n = 0; n < kTableCount; ++n) {
    for (const SequenceFrequency& entry : content.Tables[n]) {
      model.Tables[n].Lookup(entry.Key) = entry.Value;
    }
  }
  return result == StatFileRead::Loaded;
}
