/*
 * Scores a robust text against every model of a model image. Each chunk of the text's triples gets
 * its own CImageLanes, built once and used both for the English background models and for the
 * scores of all blocks. ImageModelTables instead gathers a single model's values into tables by
 * looking each sequence up directly. The callback given to the text in UseEnglishModels reads this
 * object's Chunks, so this object must stay alive while the text uses it.
 */
#include "stats/image_robust.h"

#include <algorithm>
#include <array>
#include <optional>

#include "stats/ranking.h"
#include "stats/side_by_side.h"

namespace {

// Distinct triples of a chunk from which its blocks are scored on several threads.
constexpr size_t kTriplesForThreads = size_t{1} << 14;

/// The sequences of `chunk` looked up in `image`. Of the single bytes only
/// those of the text's pairs: a robust term reads no other.
CImageLanes LookUp(const CModelImage& image, const CRobustChunk& chunk) {
  std::array<bool, 256> bytes{};
  for (const uint8_t byte : chunk.Whole().PairBytes()) {
    bytes[byte] = true;
  }
  // Pairs come from the whole text and triples from this chunk, so each chunk's rows hold every
  // pair but only its own triples.
  return CImageLanes(image, bytes, chunk.Whole().PairKeys(), chunk.TripleKeys());
}

}  // namespace

SequenceTables ImageModelTables(const CModelImage& image, uint32_t model, const CRobustText& text) {
  SequenceTables tables;
  // FirstFrom gives the first posting at or past `model`, so the equality check tells a value of
  // this model from a later model's.
  const auto take = [&](int n, uint32_t key) {
    const CModelImage::CPostings postings = image.Find(n, key);
    const uint32_t at = postings.FirstFrom(model);
    if (at < postings.Size() && postings.ModelAt(at) == model) {
      tables[static_cast<size_t>(n)].push_back({key, postings.ValueAt(at)});
    }
  };
  for (const uint8_t byte : text.PairBytes()) {
    take(0, byte);
  }
  for (const uint32_t pair : text.PairKeys()) {
    take(1, pair);
  }
  for (size_t c = 0; c < text.ChunkCount(); ++c) {
    for (const uint32_t triple : CRobustChunk(text, c).TripleKeys()) {
      take(2, triple);
    }
  }
  return tables;
}

CImageRobust::CImageRobust(const CModelImage& image, CRobustText& text) : Image(image), Text(text) {
  Chunks.reserve(text.ChunkCount());
  for (size_t c = 0; c < text.ChunkCount(); ++c) {
    Chunks.push_back(LookUp(image, CRobustChunk(text, c)));
  }
}

void CImageRobust::UseEnglishModels() {
  const std::span<const ModelImageFile> files = Image.Files();
  std::array<bool, 2> found = {false, false};
  for (uint32_t m = 0; m < files.size(); ++m) {
    const std::optional<CharsetFamily> family =
        EnglishFamilyStillOpen(files[m].Language, files[m].CharsetId, found);
    if (!family) {
      continue;
    }
    // The block starts at model m, so m's values land in lane 0; the cursors are made fresh on
    // every call.
    Text.UseEnglish(*family, [this, m](const CRobustChunk& chunk, CLaneRows& rows) {
      const CImageLanes& lanes = Chunks[chunk.Index()];
      CImageLanes::CCursors cursors = lanes.CursorsFrom(m);
      lanes.Fill(m, cursors, rows);  // model m in lane 0
    });
    // Marking the family here is what lets later files of the same family be passed over by
    // EnglishFamilyStillOpen.
    found[static_cast<size_t>(*family)] = true;
  }
}

std::vector<double> CImageRobust::LogLikelihoods() const {
  const std::span<const ModelImageFile> files = Image.Files();
  // One sum per block: 2 * kLanes + 1 files need 3 blocks, the last with one model.
  std::vector<RobustSums> sums((files.size() + kLanes - 1) / kLanes, RobustSums{});
  for (size_t c = 0; c < Chunks.size(); ++c) {
    const CRobustChunk chunk(Text, c);
    // A short text costs less than starting a thread: its blocks make one group.
    Chunks[c].ForEachBlock(
        sums.size(), chunk.TripleCount() >= kTriplesForThreads, [&](size_t block, CLaneRows& rows) {
          // Lanes past the last file in the final block keep charset id 0.
          std::array<int32_t, kLanes> charsetIds{};
          const size_t first = block * kLanes;
          for (size_t j = first; j < std::min(first + kLanes, files.size()); ++j) {
            charsetIds[j - first] = files[j].CharsetId;
          }
          AddRobustTerms(chunk, rows, charsetIds, sums[block]);
        });
  }
  std::vector<double> logLikelihoods(files.size());
  for (size_t j = 0; j < files.size(); ++j) {
    // Model j sits in block j / kLanes at lane j % kLanes.
    logLikelihoods[j] = sums[j / kLanes][j % kLanes];
  }
  return logLikelihoods;
}
