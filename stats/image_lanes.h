// Filling the rows of blocks of models (side_by_side.h) from a model image
// (model_image.h): each of a text's distinct sequences is looked up once in
// the image, and its postings, which stand in model order, are handed out
// block by block. No statistics file is read.
//
// Typical usage, for every block of models:
//   const CImageLanes lanes(image, text);
//   lanes.ForEachBlock(blockCount, threads, [&](size_t b, CLaneRows& rows) {
//   rows.AddPositions(...); });
// or, for consecutive blocks from model `first` on:
//   CImageLanes::CCursors cursors = lanes.CursorsFrom(first);
//   rows.Reset(text);
//   for (each block b) { lanes.Fill(b * kLanes, cursors, rows); ... }
// The robust ranking fills the rows of its own sequences the same way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "stats/model_image.h"
#include "stats/score.h"
#include "stats/side_by_side.h"

class CImageLanes {
 public:
  /// Where each sequence's postings stand, and which rows the last Fill wrote.
  struct CCursors {
    std::vector<uint32_t> At;
    /// The model of each sequence's posting At (UINT32_MAX past the last):
    /// the sequences without a posting in a block are passed over here, in
    /// the cache, without reading their postings.
    std::vector<uint32_t> NextModel;
    std::vector<uint32_t> Filled;  // the sequences whose rows the last Fill wrote
  };

  /// Looks up the sequences of `text` in `image`; both must outlive this.
  CImageLanes(const CModelImage& image, const CPreparedText& text);

  /// Looks up the single bytes marked in `bytes`, the pairs `pairKeys` and
  /// the triples `tripleKeys`, for rows laid out by
  /// CLaneRows::Reset(pairKeys.size(), tripleKeys.size()). `image` must
  /// outlive this.
  CImageLanes(const CModelImage& image, const std::array<bool, 256>& bytes,
              std::span<const uint32_t> pairKeys, std::span<const uint32_t> tripleKeys);

  /// For each sequence, its first posting of model `first` or later.
  CCursors CursorsFrom(uint32_t first) const;

  /// Fills rows for every block of models [0, blockCount) in turn (the models
  /// [b * kLanes, (b + 1) * kLanes) for block b) and calls `score(b, rows)`:
  /// all on this thread, or, with `threads`, in groups of blocks spread over
  /// the processors, `score` then called from several threads at once for
  /// different blocks.
  void ForEachBlock(size_t blockCount, bool threads,
                    const std::function<void(size_t, CLaneRows&)>& score) const;

  /// Sets the rows the last Fill with `cursors` wrote back to kNoFrequency,
  /// then writes the values of models [first, first + kLanes) into their
  /// lanes of `rows` and moves `cursors` past them: rows need a Reset (for
  /// the text) only before the first block. Blocks must come in ascending
  /// order, starting where CursorsFrom was asked. Postings out of model order
  /// (a damaged image) are skipped, never written out of the block.
  void Fill(uint32_t first, CCursors& cursors, CLaneRows& rows) const;

 private:
  struct Sequence {
    size_t Row;  // in CLaneRows::Row
    CModelImage::CPostings Postings;
  };

  void Add(size_t row, CModelImage::CPostings postings);

  std::vector<Sequence> Sequences;  // only those some model has
  size_t PairCount = 0;             // the rows' layout: CLaneRows::Reset(PairCount, TripleCount)
  size_t TripleCount = 0;
};
