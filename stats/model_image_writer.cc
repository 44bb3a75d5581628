/*
 * Compiles a folder's statistics files into its model image. CompileModelImage reads every file
 * through a CModelSet, stops when there are too many files or one fails to load, and passes the
 * set's three inverted tables and the folder's stamps to EncodeModelImage. That function builds
 * the file records first, then writes the header, the records and, for each table, its group
 * starts, low bytes, key starts and postings. The bytes go through an atomic writer.
 */
#include "stats/model_image_writer.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/path.h"
#include "stats/little_endian.h"
#include "stats/model_image.h"

namespace {

void AppendFileRecord(std::vector<uint8_t>& out, const StatisticsFileStamp& stamp,
                      const FileScore& file) {
  AppendUint32(out, static_cast<uint32_t>(stamp.Name.size()));
  for (const char16_t unit : stamp.Name) {
    AppendUint16(out, unit);
  }
  AppendUint64(out, stamp.Size);
  AppendUint64(out, static_cast<uint64_t>(stamp.ModificationTime));
  out.insert(out.end(), file.Language.Bytes.begin(), file.Language.Bytes.end());
  AppendUint32(out, static_cast<uint32_t>(file.CharsetId));
}

/// Table `n` of the image: its keys grouped by key >> 8, then its postings.
void AppendTable(std::vector<uint8_t>& out, int n, const CSequenceIndex& index) {
  const std::span<const uint32_t> keys = index.IndexedKeys();  // ascending, so grouped
  // There are 256^n groups, one for each value of key >> 8, and the loop runs up to groups
  // inclusive, so it writes 256^n + 1 starts. Start g counts the keys whose group is below g. For
  // n = 1 and keys 0x0141, 0x0142, 0x0203, starts 0 and 1 are 0, start 2 is 2, and start 3 and
  // every later start, the last included, are 3.
  const uint32_t groups = uint32_t{1} << (8 * n);
  size_t at = 0;
  for (uint32_t g = 0; g <= groups; ++g) {
    while (at < keys.size() && (keys[at] >> 8) < g) {
      ++at;
    }
    AppendUint32(out, static_cast<uint32_t>(at));
  }
  for (const uint32_t key : keys) {
    out.push_back(static_cast<uint8_t>(key));
  }
  uint32_t postings = 0;
  AppendUint32(out, 0);
  for (const uint32_t key : keys) {
    postings += static_cast<uint32_t>(index.Find(key).Models.size());
    AppendUint32(out, postings);
  }
  for (const uint32_t key : keys) {
    const CSequenceIndex::Postings found = index.Find(key);
    for (size_t i = 0; i < found.Models.size(); ++i) {
      // The index fits 16 bits because CompileModelImage refuses more than kMostImageFiles files.
      // Since every file loaded, model m is file m.
      AppendUint16(out, static_cast<uint16_t>(found.Models[i]));
      AppendDouble(out, found.Values[i]);
    }
  }
}

uint32_t PostingCount(const CSequenceIndex& index) {
  size_t count = 0;
  for (const uint32_t key : index.IndexedKeys()) {
    count += index.Find(key).Models.size();
  }
  return static_cast<uint32_t>(count);
}

}  // namespace

std::vector<uint8_t> EncodeModelImage(const CModelSet& models,
                                      std::span<const StatisticsFileStamp> stamps) {
  // The records are built first because the header holds their total size R.
  std::vector<uint8_t> records;
  for (size_t j = 0; j < stamps.size(); ++j) {
    AppendFileRecord(records, stamps[j], models.Files()[j]);
  }
  std::vector<uint8_t> out;
  AppendUint32(out, kModelImageMagic);
  AppendUint32(out, kModelImageVersion);
  AppendUint32(out, static_cast<uint32_t>(stamps.size()));
  AppendUint32(out, static_cast<uint32_t>(records.size()));
  for (int n = 0; n < kTableCount; ++n) {
    AppendUint32(out, static_cast<uint32_t>(models.Index(n).IndexedKeys().size()));
    AppendUint32(out, PostingCount(models.Index(n)));
  }
  out.insert(out.end(), records.begin(), records.end());
  for (int n = 0; n < kTableCount; ++n) {
    AppendTable(out, n, models.Index(n));
  }
  return out;
}

ImageCompileResult CompileModelImage(std::u16string_view folder, const StatisticsFolder& found) {
  if (found.Stamps.size() > kMostImageFiles) {
    return {ImageCompile::TooManyFiles};
  }
  const std::vector<std::u16string_view> paths = found.Paths.Views();
  const CModelSet models(paths);
  // Every file must load, so that model m of the set's indexes is file m of the records. The first
  // file that did not load is reported, and nothing is written.
  for (size_t j = 0; j < paths.size(); ++j) {
    if (models.Files()[j].Read != StatFileRead::Loaded) {
      return {ImageCompile::NotLoaded, j};
    }
  }
  const std::vector<uint8_t> bytes = EncodeModelImage(models, found.Stamps);
  platform::CAtomicFileWriter writer;
  if (!writer.Create(platform::PathAppend(folder, kModelImageName)) ||
      !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
    return {ImageCompile::NotWritten};
  }
  return {};
}
