// Model images: the statistics files of one folder compiled into one file,
// "models.image" beside them, so that a text's few sequences are looked up
// once for all models instead of every file being read whole.
//
// An image is never a source of truth: it is used only while it matches its
// folder exactly (the same statistics files, in the same order, each with
// the size and modification time recorded), and is otherwise ignored, as is
// an image that is missing, cut short, of another version or damaged. It
// holds for every model the value that reading its file gives for each key
// (of two entries of one key the later; keys too long for their table left
// out), as the exact doubles of the file.
//
// Layout, every number little-endian, no padding:
//   header, 40 bytes: "KIMG" | version (uint32, 1) | file count F (uint32,
//     at most 65536) | size R of the file records in bytes (uint32)
//     | for tables 0, 1 and 2: key count K_n (uint32), posting count P_n (uint32)
//   file records, R bytes, one per statistics file in the folder's order:
//     name length L (uint32, UTF-16 units) | name (L uint16) | size (uint64)
//     | modification time (int64, nanoseconds since 1970)
//     | language tag (4 bytes) | charset id (int32)
//   per table n = 0, 1, 2 (sequences of n + 1 bytes), its distinct keys in
//   ascending order, in 256^n groups by all but their lowest byte (key >> 8):
//     group starts: 256^n + 1 uint32; group g holds keys [start g, start g+1);
//       the first 0, the last K_n
//     low bytes: K_n uint8, each key's lowest byte, ascending within a group
//     key starts: K_n + 1 uint32; key i's postings are [start i, start i+1);
//       the first 0, the last P_n
//     postings: P_n of 10 bytes: the index of a file that has the key
//       (uint16), ascending within a key, and that file's value of the key
//       (binary64); side by side, so that reading a key's postings in order
//       reads on in one place
//
// Reading checks the header, the total size, every file record and the
// first and last entry of each table of starts when the image is opened
// (an image is opened for a text of a few bytes too, so it is not read
// whole); a group's and a key's start and end are checked when they are
// looked up, and a range out of order or past its table reads as no
// postings. Posting models are not checked: a reader skips models outside
// the range it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/mapped_file.h"
#include "stats/file_scoring.h"
#include "stats/language_tag.h"
#include "stats/little_endian.h"
#include "stats/statistics.h"
#include "stats/statistics_file_stamp.h"

/// The name of a folder's image, beside its statistics files.
inline constexpr std::u16string_view kModelImageName = u"models.image";

inline constexpr uint32_t kModelImageMagic = 0x474D494B;  // "KIMG"
inline constexpr uint32_t kModelImageVersion = 1;
inline constexpr size_t kModelImageHeaderSize = 40;
inline constexpr size_t kModelImagePostingSize = 10;
/// Posting models are 16 bits wide.
inline constexpr size_t kMostImageFiles = size_t{1} << 16;

/// What an image records of one statistics file.
struct ModelImageFile {
  StatisticsFileStamp Stamp;
  LanguageTag Language{};
  int32_t CharsetId = 0;
};

class CModelImage {
 public:
  /// The files that have one key, and their values, in file order.
  class CPostings {
   public:
    CPostings() = default;
    CPostings(const uint8_t* postings, uint32_t count) : Postings(postings), Count(count) {}

    uint32_t Size() const { return Count; }
    uint32_t ModelAt(uint32_t i) const {
      return DecodeUint16(Postings + kModelImagePostingSize * i);
    }
    double ValueAt(uint32_t i) const {
      return DecodeDouble(Postings + kModelImagePostingSize * i + 2);
    }
    /// The first posting whose model is `model` or later (Size() when none).
    uint32_t FirstFrom(uint32_t model) const;

   private:
    const uint8_t* Postings = nullptr;
    uint32_t Count = 0;
  };

  /// Reads an image from `bytes`, which must outlive it. Nothing when its
  /// header, size, file records or the ends of its starts are not as the
  /// layout says.
  static std::optional<CModelImage> Parse(std::span<const uint8_t> bytes);

  /// Maps the image of `folder` and parses it; nothing when there is none,
  /// it cannot be read, it is damaged or it does not match `stamps` (the
  /// folder's statistics files as found now, in order; none for a search
  /// that was not of one folder) exactly.
  static std::optional<CModelImage> OpenMatching(std::u16string_view folder,
                                                 std::span<const StatisticsFileStamp> stamps);

  std::span<const ModelImageFile> Files() const { return FileList; }

  /// Whether the image records exactly these files, in this order.
  bool Matches(std::span<const StatisticsFileStamp> stamps) const;

  /// The postings of `key` in table `n`; none when no file has it.
  CPostings Find(int n, uint32_t key) const;

 private:
  struct Table {
    const uint8_t* GroupStarts = nullptr;
    const uint8_t* LowBytes = nullptr;
    const uint8_t* KeyStarts = nullptr;
    const uint8_t* Postings = nullptr;
    uint32_t GroupCount = 0;
    uint32_t KeyCount = 0;
    uint32_t PostingCount = 0;
  };

  platform::CMappedFile Mapping;  // empty when parsed from bytes given
  std::vector<ModelImageFile> FileList;
  Table Tables[kTableCount];
};

/// The outcome of every file of `image` before any text: loaded, with the
/// language and charset of its header, score 0.
std::vector<FileScore> ImageFileScores(const CModelImage& image);
