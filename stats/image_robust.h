// The robust ranking (robust_score.h) through a model image (model_image.h):
// every model's values are looked up in the image, and no statistics file is
// read. Each chunk's sequences are looked up once, for the English
// backgrounds and the scores alike, and their postings handed to the blocks
// of models in turn (image_lanes.h); the blocks' terms are AddRobustTerms',
// so every log-likelihood is the one the files the image was compiled from
// give, to the bit.
//
// Typical usage:
//   CImageRobust robust(image, text);
//   robust.UseEnglishModels();
//   std::vector<double> logLikelihoods = robust.LogLikelihoods();
#pragma once

#include <cstdint>
#include <vector>

#include "stats/image_lanes.h"
#include "stats/model_image.h"
#include "stats/robust_score.h"
#include "stats/statistics.h"

/// The values model `model` of `image` has for the sequences of `text` (the
/// bytes of its pairs, its pairs and its triples), as tables: all that the
/// robust terms of `text` read of the model (CRobustText::TripleTerms).
SequenceTables ImageModelTables(const CModelImage& image, uint32_t model, const CRobustText& text);

class CImageRobust {
 public:
  /// Looks up the sequences of `text` in `image`; both must outlive this.
  CImageRobust(const CModelImage& image, CRobustText& text);

  /// Lets the text explain shared bytes partly as English: by the first
  /// English model of each charset family among the files of the image, as
  /// UseEnglishModels (ranking.h) does with the files read.
  void UseEnglishModels();

  /// The log-likelihood of the text under each model of the image, in file order.
  std::vector<double> LogLikelihoods() const;

 private:
  const CModelImage& Image;
  CRobustText& Text;
  std::vector<CImageLanes> Chunks;  // by chunk of the text's triples
};
