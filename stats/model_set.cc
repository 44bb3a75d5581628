/*
 * Keeps statistics files in memory, or uses a model image in their place, and ranks texts against
 * them. The constructor either takes the file outcomes from the image, or reads every file in
 * parallel, lists the loaded files as models and inverts each table into a CSequenceIndex. Plain
 * and robust scoring go block by block of kLanes models: FillRows writes each looked-up key's
 * values into the lanes of a CLaneRows, and those rows are added into per-block sums. Through an
 * image, Rank defers to RankStatisticsFiles, and RankUnicode reads the files once, on first use.
 */
#include "stats/model_set.h"

#include <algorithm>

#include "stats/parallel.h"
#include "stats/plain_ranking.h"
#include "stats/robust_score.h"
#include "stats/side_by_side.h"

namespace {

/// Writes, for each of `keys`, the values of the models [first, first +
/// kLanes) into their lanes of the key's row (`row(i)` is key i's row).
template <typename Row>
void FillRows(const CSequenceIndex& index, std::span<const uint32_t> keys, uint32_t first,
              Row row) {
  // lower_bound relies on a key's models being ascending. It finds the block's first model, and
  // the loop stops at the first model past the block. For first = 2·kLanes, only models in
  // [2·kLanes, 3·kLanes) are written, into lanes 0 to kLanes − 1.
  for (size_t i = 0; i < keys.size(); ++i) {
    const CSequenceIndex::Postings postings = index.Find(keys[i]);
    auto at = std::lower_bound(postings.Models.begin(), postings.Models.end(), first);
    for (; at != postings.Models.end() && *at < first + kLanes; ++at) {
      const size_t k = static_cast<size_t>(at - postings.Models.begin());
      row(static_cast<uint32_t>(i))[*at - first] = postings.Values[k];
    }
  }
}

/// The keys of the single bytes, each its own id.
const std::array<uint32_t, 256> kSingleKeys = [] {
  std::array<uint32_t, 256> keys;
  for (uint32_t key = 0; key < keys.size(); ++key) {
    keys[key] = key;
  }
  return keys;
}();

/// Reads each file of `paths` into `contents`, how it went into `reads`
/// (RankStatisticsFiles' outcomes), spread over the processors.
void ReadContents(std::span<const std::u16string_view> paths, std::vector<FileScore>& reads,
                  std::vector<StatisticsFileContent>& contents) {
  // Both vectors are sized before the threads start, and each call writes only slot j of them, so
  // calls for different j can run at once.
  reads.assign(paths.size(), {});
  contents.resize(paths.size());
  ForEachInParallel(paths.size(), [&](size_t j) {
    reads[j].Read = ReadStatisticsFileWithinMemory(paths[j], contents[j]);
    if (reads[j].Read == StatFileRead::Loaded) {
      reads[j].Language = contents[j].Language;
      reads[j].CharsetId = contents[j].CharsetId;
      for (std::vector<SequenceFrequency>& table : contents[j].Tables) {
        table.shrink_to_fit();  // kept for the whole run: no room to grow
      }
    } else {
      // A file that did not load keeps empty tables, so nothing it read in part is indexed or
      // scored, and EntryCount gives 0 for it.
      contents[j] = {};
    }
  });
}

}  // namespace

// An image that records a different number of files than `paths` is not used, and the files are
// read as though no image were given.
CModelSet::CModelSet(std::span<const std::u16string_view> paths, const CModelImage* image)
    : Paths(paths),
      Image(image != nullptr && image->Files().size() == paths.size() ? image : nullptr),
      FileResults(paths.size()),
      Contents(paths.size()) {
  if (Image) {
    // Through an image, LoadedFiles and Indexes stay empty and Contents keeps empty tables; every
    // ranking then goes through the image.
    FileResults = ImageFileScores(*Image);
    return;
  }
  ReadContents(paths, FileResults, Contents);
  std::vector<const SequenceTables*> models;
  for (size_t j = 0; j < paths.size(); ++j) {
    if (FileResults[j].Read == StatFileRead::Loaded) {
      LoadedFiles.push_back(j);
      models.push_back(&Contents[j].Tables);
    }
  }
  for (int n = 0; n < kTableCount; ++n) {
    // Each index holds pointers into Contents. Contents is sized once in the initializer list, and
    // ReadContents resizes it to the same size, so the pointers stay valid for the set's life.
    Indexes.push_back(std::make_unique<CSequenceIndex>(n, models));
  }
}

size_t CModelSet::EntryCount(size_t j) const {
  size_t count = 0;
  for (const std::vector<SequenceFrequency>& table : Contents[j].Tables) {
    count += table.size();
  }
  return count;
}

std::vector<FileScore> CModelSet::Rank(std::span<const uint8_t> text,
                                       std::span<const double, kTableCount> weights,
                                       Ranking ranking) const {
  if (Image) {
    return RankStatisticsFiles(Paths, text, weights, ranking, Image);
  }
  if (ranking == Ranking::Robust) {
    CRobustText robust(text);
    if (robust.EvidenceCount() > 0) {
      return RankRobustText(
          robust,
          [this](CRobustText& part) {
            UseEnglishModels(part, Contents);
            std::vector<FileScore> scores(FileResults);
            const std::vector<double> logLikelihoods = RobustScores(part);
            for (size_t m = 0; m < LoadedFiles.size(); ++m) {
              scores[LoadedFiles[m]].Score = logLikelihoods[m];
            }
            return scores;
          },
          [this](size_t j, const CRobustText& part) {
            return part.TripleTerms(Contents[j].Tables, Contents[j].CharsetId);
          });
    }
  }
  std::vector<FileScore> scores(FileResults);
  const std::vector<double> plain = PlainScores(text, weights);
  for (size_t m = 0; m < LoadedFiles.size(); ++m) {
    scores[LoadedFiles[m]].Score = plain[m];
  }
  return scores;
}

std::vector<FileScore> CModelSet::RankUnicode(const CUnicodeText& text,
                                              std::span<const double, kTableCount> weights) const {
  // Without an image, the contents read at construction are used. With one, call_once makes
  // concurrent first calls wait for a single read, so the mutable members are filled once before
  // any call reads them.
  const std::vector<FileScore>* reads = &FileResults;
  const std::vector<StatisticsFileContent>* contents = &Contents;
  if (Image) {
    std::call_once(UnicodeContentsRead,
                   [this] { ReadContents(Paths, UnicodeReads, UnicodeContents); });
    reads = &UnicodeReads;
    contents = &UnicodeContents;
  }
  std::vector<FileScore> scores(*reads);
  ForEachInParallel(scores.size(), [&](size_t j) {
    if (scores[j].Read == StatFileRead::Loaded) {
      scores[j].Score = text.ForCharset(scores[j].CharsetId).Score((*contents)[j].Tables, weights);
    }
  });
  return scores;
}

std::vector<double> CModelSet::PlainScores(std::span<const uint8_t> text,
                                           std::span<const double, kTableCount> weights) const {
  // m models need ceil(m / kLanes) blocks; model m is lane m % kLanes of block m / kLanes.
  const size_t modelCount = LoadedFiles.size();
  std::vector<LaneSums> sums((modelCount + kLanes - 1) / kLanes);
  CLaneRows rows;
  // A text of many distinct triples is scored a part at a time, as a detect does.
  for (std::span<const uint8_t> rest = text; rest.size() > 4;) {
    const CPreparedText prepared(rest, kMostTriplesAtOnce);
    rest = rest.subspan(prepared.PositionCount());
    for (size_t block = 0; block < sums.size(); ++block) {
      // Rows are reset for every block because FillRows writes only the lanes of models that have
      // a key; without the reset, the previous block's values would stay.
      rows.Reset(prepared);
      const auto first = static_cast<uint32_t>(block * kLanes);
      FillRows(*Indexes[0], kSingleKeys, first, [&](uint32_t i) { return rows.Singles(i); });
      FillRows(*Indexes[1], prepared.PairKeys(), first, [&](uint32_t i) { return rows.Pairs(i); });
      FillRows(*Indexes[2], prepared.TripleKeys(), first,
               [&](uint32_t i) { return rows.Triples(i); });
      rows.AddPositions(prepared, sums[block]);
    }
  }
  std::vector<double> scores(modelCount);
  for (size_t m = 0; m < modelCount; ++m) {
    scores[m] = sums[m / kLanes].Score(m % kLanes, weights);
  }
  return scores;
}

std::vector<double> CModelSet::RobustScores(const CRobustText& text) const {
  const size_t modelCount = LoadedFiles.size();
  std::vector<RobustSums> sums((modelCount + kLanes - 1) / kLanes, RobustSums{});
  CLaneRows rows;
  for (size_t c = 0; c < text.ChunkCount(); ++c) {
    const CRobustChunk chunk(text, c);
    const std::vector<uint32_t> tripleKeys = chunk.TripleKeys();
    for (size_t block = 0; block < sums.size(); ++block) {
      rows.Reset(chunk.PairCount(), chunk.TripleCount());
      const auto first = static_cast<uint32_t>(block * kLanes);
      FillRows(*Indexes[0], kSingleKeys, first, [&](uint32_t i) { return rows.Singles(i); });
      FillRows(*Indexes[1], text.PairKeys(), first, [&](uint32_t i) { return rows.Pairs(i); });
      FillRows(*Indexes[2], tripleKeys, first, [&](uint32_t i) { return rows.Triples(i); });
      // Lanes past the last model keep charset id 0, and each live lane takes the charset id from
      // its file's content.
      std::array<int32_t, kLanes> charsetIds{};
      for (size_t m = first; m < std::min<size_t>(first + kLanes, modelCount); ++m) {
        charsetIds[m - first] = Contents[LoadedFiles[m]].CharsetId;
      }
      AddRobustTerms(chunk, rows, charsetIds, sums[block]);
    }
  }
  std::vector<double> scores(modelCount);
  for (size_t m = 0; m < modelCount; ++m) {
    scores[m] = sums[m / kLanes][m % kLanes];
  }
  return scores;
}
