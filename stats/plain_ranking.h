// The plain ranking of a text against statistics files, read as the text
// comes, piece by piece: memory follows the size of a piece and of the
// files' blocks, never the size of the text.
//
// The files are scored in blocks of kLanes side by side (side_by_side.h).
// For each piece of the text, each file is read anew and its entries are
// written, where they lie in the file, straight into its lane of the rows of
// the piece's sequences; a file is never held whole. Each model's sums are
// carried from piece to piece, so that the scores are bit for bit those of
// the whole text at once. The positions at a border between pieces are
// scored exactly once: the last four bytes of a piece begin the next.
//
// With the folder's model image (model_image.h), which must match the files
// of `paths` (one of another number of files is not used), no file is read: each piece's sequences
// are looked up in the image, with the same values and so the same scores.
//
// Typical usage:
//   CPlainRanking ranking(paths, weights);
//   while (more text) { ranking.Add(piece); }
//   std::vector<FileScore> scores = ranking.Finish();
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "stats/file_scoring.h"
#include "stats/model_image.h"
#include "stats/side_by_side.h"

/// The largest piece of a text scored at once (larger ones are cut).
inline constexpr size_t kLargestTextPiece = size_t{1} << 20;

/// The most distinct triples of the text scored at once: the rows of a block
/// take kLanes doubles for each (8 MiB per thread).
inline constexpr size_t kMostTriplesAtOnce = size_t{1} << 17;

class CPlainRanking {
 public:
  CPlainRanking(std::span<const std::u16string_view> paths,
                std::span<const double, kTableCount> weights, const CModelImage* image = nullptr);

  /// Scores the next bytes of the text, any number: memory grows with them up
  /// to kLargestTextPiece, and then stays the same (beside `text` itself).
  void Add(std::span<const uint8_t> text);

  /// The results in path order: how each file was read (when it was first
  /// read) and each loaded file's score of the whole text.
  std::vector<FileScore> Finish();

 private:
  void AddPiece(std::span<const uint8_t> piece);

  /// Reads every file into the rows of `text` and adds its positions.
  void ScorePiece(const CPreparedText& text);

  /// The same from the image.
  void ScorePieceFromImage(const CPreparedText& text);

  std::span<const std::u16string_view> Paths;
  const CModelImage* Image;
  std::array<double, kTableCount> Weights;
  std::vector<FileScore> Results;
  std::vector<LaneSums> Sums;  // one per block of kLanes files
  bool Read = false;           // whether every file has been read once
  std::vector<uint8_t> Tail;   // the last bytes, at most four, whose positions wait for more
};
