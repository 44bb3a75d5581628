// Fuzz target: model images damaged anywhere. An image is at least 256 KiB
// (the group starts of the triples), more than a fuzz input holds, so each
// input patches a valid image built once at start-up: a count of patches,
// each a position (taken modulo the image's size) and a byte, then a text.
// The patched image must either be refused or be read safely: every lookup
// and a plain and a robust ranking of the text through it stay within the
// image and within their rows (ASan), and give a result for every file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "stats/model_image.h"
#include "stats/model_image_writer.h"
#include "stats/plain_ranking.h"
#include "stats/ranking.h"
#include "stats/stat_file.h"

namespace {

constexpr size_t kPatchSize = 5;

/// The image of three small models, from scratch files removed at once.
std::vector<uint8_t> BaseImage() {
  const char* tmp = std::getenv("TMPDIR");
  std::string directory = std::string(tmp != nullptr ? tmp : "/tmp") + "/kesto-fuzz-XXXXXX";
  if (::mkdtemp(directory.data()) == nullptr) {
    std::abort();
  }
  const std::vector<SequenceTables> models = {
      {{{{'a', 0.5}, {'b', 0.25}}, {{'a' | 'b' << 8, 0.5}}, {{'a' | 'b' << 8 | 'a' << 16, 0.5}}}},
      {{{{'a', 0.125}, {'c', 1.0}}, {{'b' | 'a' << 8, 0.5}, {'a' | 'b' << 8, 2.0}}, {}}},
      {{{{'b', 3.0}}, {}, {{'b' | 'a' << 8 | 'b' << 16, 0.75}}}},
  };
  StatisticsFolder folder;
  for (size_t j = 0; j < models.size(); ++j) {
    CStatistics model;
    for (int n = 0; n < kTableCount; ++n) {
      for (const SequenceFrequency& entry : models[j][n]) {
        model.Tables[n].Lookup(entry.Key) = entry.Value;
      }
    }
    const std::string path = directory + "/" + std::to_string(j) + ".dat";
    if (!SaveStatistics(model, std::u16string(path.begin(), path.end()), kDefaultLanguageTag,
                        static_cast<int32_t>(j))) {
      std::abort();
    }
    folder.Paths.Append(std::u16string(path.begin(), path.end()));
    folder.Stamps.push_back({u"x.dat", 64, 0});
  }
  const std::vector<std::u16string_view> paths = folder.Paths.Views();
  const CModelSet set(paths);
  std::vector<uint8_t> image = EncodeModelImage(set, folder.Stamps);
  for (size_t j = 0; j < models.size(); ++j) {
    std::remove((directory + "/" + std::to_string(j) + ".dat").c_str());
  }
  ::rmdir(directory.c_str());
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> base = BaseImage();
  if (size < 2) {
    return 0;
  }
  std::vector<uint8_t> image = base;
  size_t at = 2;
  for (size_t patches = data[0] | size_t{data[1]} << 8; patches > 0 && size - at >= kPatchSize;
       --patches, at += kPatchSize) {
    image[DecodeUint32(data + at) % image.size()] = data[at + 4];
  }
  const std::optional<CModelImage> parsed = CModelImage::Parse(image);
  if (!parsed) {
    return 0;
  }
  if (parsed->Files().size() > kMostImageFiles) {
    std::abort();
  }
  const std::span<const uint8_t> text(data + at, size - at);
  for (size_t p = 0; p + 3 <= text.size(); ++p) {
    const uint32_t key = text[p] | uint32_t{text[p + 1]} << 8 | uint32_t{text[p + 2]} << 16;
    for (int n = 0; n < kTableCount; ++n) {
      const CModelImage::CPostings postings = parsed->Find(n, key >> (8 * (2 - n)));
      for (uint32_t i = 0; i < postings.Size(); ++i) {
        static_cast<void>(postings.ValueAt(i) + postings.ModelAt(i));
      }
    }
  }
  const std::vector<std::u16string> names(parsed->Files().size(), u"unused.dat");
  const std::vector<std::u16string_view> paths(names.begin(), names.end());
  CPlainRanking ranking(paths, kStartWeights, &*parsed);
  ranking.Add(text);
  if (ranking.Finish().size() != paths.size()) {
    std::abort();
  }
  if (RankStatisticsFiles(paths, text, kStartWeights, Ranking::Robust, &*parsed).size() !=
      paths.size()) {
    std::abort();
  }
  return 0;
}
