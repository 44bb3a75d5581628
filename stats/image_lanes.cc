/*
 * Looks up each distinct single byte, pair and triple of a text in a model image once, keeps the
 * postings of those some model has, and hands their values out block by block of kLanes models.
 * CursorsFrom sets each sequence at its first posting at or past a model. Fill then writes one
 * block into the rows and moves the cursors on, first clearing what it wrote before, so rows need
 * one Reset per run of ascending blocks. ForEachBlock splits the blocks into groups, each with its
 * own cursors and per-thread rows, run on this thread or in parallel.
 */
#include "stats/image_lanes.h"

#include <algorithm>
#include <array>

#include "stats/parallel.h"
#include "stats/resolve_table.h"

namespace {

// Blocks of models one thread fills from the image in turn: each group looks
// its sequences' postings up once.
constexpr size_t kBlocksPerGroup = 8;

// A spent sequence reports UINT32_MAX, which is at or past every block's end, so Fill passes it
// over.
uint32_t ModelAtOrPastEnd(const CModelImage::CPostings& postings, uint32_t at) {
  return at < postings.Size() ? postings.ModelAt(at) : UINT32_MAX;
}

/// The bytes at the positions of `text`.
std::array<bool, 256> BytesOf(const CPreparedText& text) {
  std::array<bool, 256> present{};
  for (const uint8_t byte : text.PositionBytes()) {
    present[byte] = true;
  }
  return present;
}

}  // namespace

CImageLanes::CImageLanes(const CModelImage& image, const CPreparedText& text)
    : CImageLanes(image, BytesOf(text), text.PairKeys(), text.TripleKeys()) {}

CImageLanes::CImageLanes(const CModelImage& image, const std::array<bool, 256>& bytes,
                         std::span<const uint32_t> pairKeys, std::span<const uint32_t> tripleKeys)
    : PairCount(pairKeys.size()), TripleCount(tripleKeys.size()) {
  for (uint32_t byte = 0; byte < bytes.size(); ++byte) {
    if (bytes[byte]) {
      Add(CLaneRows::SingleRow(byte), image.Find(0, byte));
    }
  }
  for (uint32_t id = 0; id < pairKeys.size(); ++id) {
    Add(CLaneRows::PairRow(id), image.Find(1, pairKeys[id]));
  }
  // Triple rows follow the pair rows: with 3 pairs, triple 0 goes to PairRow(0) + 3.
  const size_t tripleStart = CLaneRows::PairRow(0) + pairKeys.size();
  for (uint32_t id = 0; id < tripleKeys.size(); ++id) {
    Add(tripleStart + id, image.Find(2, tripleKeys[id]));
  }
}

void CImageLanes::Add(size_t row, CModelImage::CPostings postings) {
  // Sequences no model has are never stored, so neither Fill nor the cursors spend time on them.
  if (postings.Size() > 0) {
    Sequences.push_back({row, postings});
  }
}

CImageLanes::CCursors CImageLanes::CursorsFrom(uint32_t first) const {
  CCursors cursors;
  cursors.At.resize(Sequences.size());
  cursors.NextModel.resize(Sequences.size());
  for (size_t i = 0; i < Sequences.size(); ++i) {
    const CModelImage::CPostings& postings = Sequences[i].Postings;
    cursors.At[i] = postings.FirstFrom(first);
    cursors.NextModel[i] = ModelAtOrPastEnd(postings, cursors.At[i]);
  }
  return cursors;
}

void CImageLanes::ForEachBlock(size_t blockCount, bool threads,
                               const std::function<void(size_t, CLaneRows&)>& score) const {
  // Without threads every block is one group; the max keeps the divisor at least 1 when blockCount
  // is 0. With threads and 20 blocks, groups are 3: blocks 0-7, 8-15 and 16-19.
  const size_t perGroup = threads ? kBlocksPerGroup : std::max<size_t>(blockCount, 1);
  const size_t groups = (blockCount + perGroup - 1) / perGroup;
  const auto scoreGroup = [&](size_t group) {
    // Kept by each thread from text to text.
    thread_local CLaneRows rows;
    // Each group seeks its own cursors to its first model, so groups do not depend on each other
    // and may run on any thread in any order.
    const size_t begin = group * perGroup;
    const size_t end = std::min(begin + perGroup, blockCount);
    CCursors cursors = CursorsFrom(static_cast<uint32_t>(begin * kLanes));
    // The per-thread rows still hold a previous group's or text's values, so a full Reset comes
    // before this group's first Fill.
    rows.Reset(PairCount, TripleCount);
    for (size_t block = begin; block < end; ++block) {
      Fill(static_cast<uint32_t>(block * kLanes), cursors, rows);
      score(block, rows);
    }
  };
  if (groups == 1) {
    scoreGroup(0);
  } else {
    ForEachInParallel(groups, scoreGroup);
  }
}

void CImageLanes::Fill(uint32_t first, CCursors& cursors, CLaneRows& rows) const {
  // Only the rows the last block wrote are cleared, so the cost follows the sequences present
  // rather than all rows.
  for (const uint32_t i : cursors.Filled) {
    std::fill_n(rows.Row(Sequences[i].Row), kLanes, kNoFrequency);
  }
  cursors.Filled.clear();
  const uint32_t end = first + kLanes;
  for (size_t i = 0; i < Sequences.size(); ++i) {
    if (cursors.NextModel[i] >= end) {
      continue;  // nothing in this block
    }
    const CModelImage::CPostings& postings = Sequences[i].Postings;
    double* const row = rows.Row(Sequences[i].Row);
    uint32_t at = cursors.At[i];
    uint32_t model = cursors.NextModel[i];
    // Steps through the postings until one belongs to a later block, reading the next posting's
    // model each time.
    for (; model < end; model = ModelAtOrPastEnd(postings, ++at)) {
      // Models below `first` are stepped over unwritten, so every write lands in lanes 0 to kLanes
      // - 1.
      if (model >= first) {
        row[model - first] = postings.ValueAt(at);
      }
    }
    // The next Fill resumes here, which is correct only when it starts at `end`.
    cursors.At[i] = at;
    cursors.NextModel[i] = model;
    cursors.Filled.push_back(static_cast<uint32_t>(i));
  }
}
