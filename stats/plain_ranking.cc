#include "stats/plain_ranking.h"

#include <algorithm>

#include "stats/image_lanes.h"
#include "stats/lane_writer.h"
#include "stats/parallel.h"
#include "stats/stat_entries.h"

namespace {

// Positions of a piece from which its blocks are scored on several threads.
constexpr size_t kPositionsForThreads = size_t{1} << 16;

}  // namespace

CPlainRanking::CPlainRanking(std::span<const std::u16string_view> paths,
                             std::span<const double, kTableCount> weights, const CModelImage* image)
    : Paths(paths),
      Image(image != nullptr && image->Files().size() == paths.size() ? image : nullptr),
      Results(paths.size()),
      Sums((paths.size() + kLanes - 1) / kLanes) {
  std::copy(weights.begin(), weights.end(), Weights.begin());
  if (Image) {
    Results = ImageFileScores(*Image);
    Read = true;
  }
}

void CPlainRanking::Add(std::span<const uint8_t> text) {
  for (size_t at = 0; at < text.size(); at += kLargestTextPiece) {
    AddPiece(text.subspan(at, std::min(kLargestTextPiece, text.size() - at)));
  }
}

void CPlainRanking::AddPiece(std::span<const uint8_t> piece) {
  std::vector<uint8_t> joined;
  std::span<const uint8_t> rest = piece;
  if (!Tail.empty()) {
    joined = Tail;
    joined.insert(joined.end(), piece.begin(), piece.end());
    rest = joined;
  }
  // A text of many distinct triples is scored a part at a time.
  while (rest.size() > 4) {
    const CPreparedText text(rest, kMostTriplesAtOnce);
    ScorePiece(text);
    rest = rest.subspan(text.PositionCount());
  }
  // Its last four bytes (or fewer) begin the next piece's positions.
  Tail.assign(rest.begin(), rest.end());
}

std::vector<FileScore> CPlainRanking::Finish() {
  if (!Read) {
    ScorePiece(CPreparedText(std::span<const uint8_t>{}));  // every file's header and status
  }
  for (size_t j = 0; j < Results.size(); ++j) {
    if (Results[j].Read == StatFileRead::Loaded) {
      Results[j].Score = Sums[j / kLanes].Score(j % kLanes, Weights);
    }
  }
  return Results;
}

void CPlainRanking::ScorePiece(const CPreparedText& text) {
  if (Image) {
    ScorePieceFromImage(text);
    return;
  }
  const bool first = !Read;
  ForEachInParallel(Sums.size(), [&](size_t block) {
    // Kept by each thread from block to block.
    thread_local CLaneRows rows;
    thread_local std::vector<uint8_t> buffer;
    rows.Reset(text);
    const size_t begin = block * kLanes;
    const size_t end = std::min(begin + kLanes, Paths.size());
    for (size_t j = begin; j < end; ++j) {
      CLaneWriter<CPreparedText> writer(text, rows, j - begin);
      StatFileHeader header;
      const StatFileRead read = ReadStatisticsEntries(Paths[j], buffer, header, writer);
      if (first) {
        Results[j] = {read, header.Language, header.CharsetId};
      }
      if (read != StatFileRead::Loaded) {
        rows.ClearLane(j - begin);  // what a file read in part wrote is not its content
      }
    }
    rows.AddPositions(text, Sums[block]);
  });
  Read = true;
}

void CPlainRanking::ScorePieceFromImage(const CPreparedText& text) {
  const CImageLanes lanes(*Image, text);
  // A short piece costs less than starting a thread: its blocks make one group.
  lanes.ForEachBlock(Sums.size(), text.PositionCount() >= kPositionsForThreads,
                     [&](size_t block, CLaneRows& rows) { rows.AddPositions(text, Sums[block]); });
}
