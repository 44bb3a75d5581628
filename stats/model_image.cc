/*
 * Reads a model image held in memory: a header of ten 32-bit fields, a record per statistics file,
 * then one table per sequence length. Parse checks the magic, the version, the file count and that
 * the byte count equals what the header implies before anything else is read, so every later Take
 * stays in range; the tables then point into those bytes. OpenMatching maps the file, parses it,
 * checks the records against the given stamps and keeps the mapping inside the image so those
 * pointers stay valid. Find picks a key's group by its high bits, searches the group's low bytes,
 * and returns the key's postings; FirstFrom searches those by model.
 */
#include "stats/model_image.h"

#include <algorithm>
#include <utility>

#include "platform/path.h"

namespace {

/// Reads little-endian fields in order from bytes whose end it never passes.
class CFieldReader {
 public:
  explicit CFieldReader(std::span<const uint8_t> bytes) : Bytes(bytes) {}

  // Written as a subtraction so a huge size cannot overflow; At never passes Bytes.size(), since
  // Take is only called after Has.
  bool Has(uint64_t size) const { return size <= Bytes.size() - At; }
  size_t Position() const { return At; }

  /// The next `size` bytes; requires Has(size).
  const uint8_t* Take(size_t size) {
    const uint8_t* const start = Bytes.data() + At;
    At += size;
    return start;
  }

  bool Uint32(uint32_t& value) {
    if (!Has(4)) {
      return false;
    }
    value = DecodeUint32(Take(4));
    return true;
  }

  bool Uint64(uint64_t& value) {
    if (!Has(8)) {
      return false;
    }
    value = DecodeUint64(Take(8));
    return true;
  }

 private:
  std::span<const uint8_t> Bytes;
  size_t At = 0;
};

bool ReadFileRecord(CFieldReader& reader, ModelImageFile& file) {
  uint32_t length = 0;
  // The name is `length` UTF-16 units of 2 bytes; the 64-bit product keeps a length near
  // UINT32_MAX from wrapping.
  if (!reader.Uint32(length) || !reader.Has(uint64_t{length} * 2)) {
    return false;
  }
  const uint8_t* const name = reader.Take(size_t{length} * 2);
  file.Stamp.Name.resize(length);
  for (uint32_t i = 0; i < length; ++i) {
    file.Stamp.Name[i] = static_cast<char16_t>(DecodeUint16(name + 2 * size_t{i}));
  }
  uint64_t time = 0;
  uint32_t charsetId = 0;
  // The 4 language bytes are copied raw, so only their room is checked here.
  if (!reader.Uint64(file.Stamp.Size) || !reader.Uint64(time) || !reader.Has(4)) {
    return false;
  }
  file.Stamp.ModificationTime = static_cast<int64_t>(time);
  std::copy_n(reader.Take(4), 4, file.Language.Bytes.begin());
  if (!reader.Uint32(charsetId)) {
    return false;
  }
  file.CharsetId = static_cast<int32_t>(charsetId);
  return true;
}

/// The bytes of a table with `groups` groups, `keys` keys and `postings` postings.
uint64_t TableSize(uint64_t groups, uint64_t keys, uint64_t postings) {
  // Group starts (groups + 1 of 4 bytes), one low byte per key, key starts (keys + 1 of 4 bytes)
  // and the postings; 256 groups give 1028 bytes of group starts.
  return 4 * (groups + 1) + keys + 4 * (keys + 1) + kModelImagePostingSize * postings;
}

}  // namespace

uint32_t CModelImage::CPostings::FirstFrom(uint32_t model) const {
  if (model == 0) {
    return 0;  // the usual case, without reading the postings
  }
  // Lower bound: the first posting whose model is at least `model`, or Count. For models 2, 5, 9
  // and model 6 it returns 2.
  uint32_t low = 0;
  uint32_t high = Count;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (ModelAt(middle) < model) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::optional<CModelImage> CModelImage::Parse(std::span<const uint8_t> bytes) {
  CFieldReader reader(bytes);
  uint32_t header[10] = {};
  for (uint32_t& field : header) {
    if (!reader.Uint32(field)) {
      return std::nullopt;
    }
  }
  // Fields 4 + 2n and 5 + 2n hold the key and posting counts of table n.
  const uint32_t fileCount = header[2];
  const uint32_t recordsSize = header[3];
  if (header[0] != kModelImageMagic || header[1] != kModelImageVersion ||
      fileCount > kMostImageFiles) {
    return std::nullopt;
  }
  // Summed in 64 bits; an image one byte longer or shorter than this is refused.
  uint64_t expected = kModelImageHeaderSize + uint64_t{recordsSize};
  for (int n = 0; n < kTableCount; ++n) {
    // Table n has 1 << (8n) groups: 1, 256 and 65536 for n = 0, 1, 2.
    expected += TableSize(uint64_t{1} << (8 * n), header[4 + 2 * n], header[5 + 2 * n]);
  }
  if (expected != bytes.size()) {
    return std::nullopt;
  }
  CModelImage image;
  image.FileList.resize(fileCount);
  for (ModelImageFile& file : image.FileList) {
    // Checked after each record, so records cannot run on into the tables.
    if (!ReadFileRecord(reader, file) || reader.Position() > kModelImageHeaderSize + recordsSize) {
      return std::nullopt;
    }
  }
  // The records must fill their declared size exactly.
  if (reader.Position() != kModelImageHeaderSize + recordsSize) {
    return std::nullopt;
  }
  for (int n = 0; n < kTableCount; ++n) {
    Table& table = image.Tables[n];
    table.GroupCount = uint32_t{1} << (8 * n);
    table.KeyCount = header[4 + 2 * n];
    table.PostingCount = header[5 + 2 * n];
    // The sizes were checked against the total above.
    table.GroupStarts = reader.Take(4 * (size_t{table.GroupCount} + 1));
    table.LowBytes = reader.Take(table.KeyCount);
    table.KeyStarts = reader.Take(4 * (size_t{table.KeyCount} + 1));
    table.Postings = reader.Take(kModelImagePostingSize * table.PostingCount);
    // Only the outer starts are checked here; Find checks the inner ones on each lookup.
    if (DecodeUint32(table.GroupStarts) != 0 ||
        DecodeUint32(table.GroupStarts + 4 * size_t{table.GroupCount}) != table.KeyCount ||
        DecodeUint32(table.KeyStarts) != 0 ||
        DecodeUint32(table.KeyStarts + 4 * size_t{table.KeyCount}) != table.PostingCount) {
      return std::nullopt;
    }
  }
  return image;
}

std::optional<CModelImage> CModelImage::OpenMatching(std::u16string_view folder,
                                                     std::span<const StatisticsFileStamp> stamps) {
  // The mapping is kept here until all checks pass, so a refused image is released on return.
  platform::CMappedFile mapping;
  if (stamps.empty() || !mapping.Open(platform::PathAppend(folder, kModelImageName))) {
    return std::nullopt;
  }
  std::optional<CModelImage> image = Parse(mapping.Bytes());
  if (!image || !image->Matches(stamps)) {
    return std::nullopt;
  }
  image->Mapping = std::move(mapping);  // the parsed pointers stay valid: the pages do not move
  return image;
}

bool CModelImage::Matches(std::span<const StatisticsFileStamp> stamps) const {
  // Equal only with the same count and each record's stamp equal to the stamp at its place.
  return std::ranges::equal(FileList, stamps,
                            [](const ModelImageFile& file, const StatisticsFileStamp& stamp) {
                              return file.Stamp == stamp;
                            });
}

CModelImage::CPostings CModelImage::Find(int n, uint32_t key) const {
  const Table& table = Tables[n];
  // Key 0x0341 falls in group 3 with low byte 0x41; a key whose group is past the table's has no
  // entry.
  const uint32_t group = key >> 8;
  if (group >= table.GroupCount) {
    return {};  // too long for the table
  }
  const uint32_t first = DecodeUint32(table.GroupStarts + 4 * size_t{group});
  const uint32_t last = DecodeUint32(table.GroupStarts + 4 * (size_t{group} + 1));
  if (first > last || last > table.KeyCount) {
    return {};  // damaged: out of order
  }
  const uint8_t low = static_cast<uint8_t>(key);
  // The group's low bytes are searched as a sorted run, as lower_bound needs.
  const uint8_t* const found = std::lower_bound(table.LowBytes + first, table.LowBytes + last, low);
  if (found == table.LowBytes + last || *found != low) {
    return {};
  }
  const size_t i = static_cast<size_t>(found - table.LowBytes);
  const uint32_t begin = DecodeUint32(table.KeyStarts + 4 * i);
  const uint32_t end = DecodeUint32(table.KeyStarts + 4 * (i + 1));
  if (begin > end || end > table.PostingCount) {
    return {};  // damaged: out of order
  }
  return {table.Postings + kModelImagePostingSize * begin, end - begin};
}

std::vector<FileScore> ImageFileScores(const CModelImage& image) {
  std::vector<FileScore> scores;
  scores.reserve(image.Files().size());
  for (const ModelImageFile& file : image.Files()) {
    // Every file is reported as loaded, with its language and charset, in file order.
    scores.push_back({StatFileRead::Loaded, file.Language, file.CharsetId});
  }
  return scores;
}
