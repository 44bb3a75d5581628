// The robust ranking (robust_score.h) through a model image (model_image.h):
// every model's values are looked up in the image, and no statistics file is
// read. Each chunk's sequences are looked up once and their postings handed
// to the blocks of models in turn (image_lanes.h); the blocks' terms are
// AddRobustTerms', so every log-likelihood is the one the files the image
// was compiled from give, to the bit.
#pragma once

#include <vector>

#include "stats/model_image.h"
#include "stats/robust_score.h"

/// Lets `text` explain shared bytes partly as English: by the first English
/// model of each charset family among the files of `image`, as
/// UseEnglishModels (ranking.h) does with the files read.
void UseImageEnglishModels(CRobustText& text, const CModelImage& image);

/// The log-likelihood of `text` under each model of `image`, in file order.
std::vector<double> ImageRobustLogLikelihoods(const CModelImage& image, const CRobustText& text);
