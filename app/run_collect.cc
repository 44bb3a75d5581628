/*
 * Checks the language tag, collects statistics from the sample into an in-memory model, turns the
 * charset id into its name, and saves the model under a file name built from that name and the
 * tag. Each check fails with one message and -1 before any later step runs, so nothing is written
 * unless every earlier step succeeded.
 */
#include "app/run_collect.h"

#include "app/print.h"
#include "charset/charset_registry.h"
#include "stats/collect.h"
#include "stats/ignore_set.h"
#include "stats/stat_file.h"
#include "stats/stat_file_name.h"
#include "stats/statistics.h"

int RunCollect(std::u16string_view inputPath, std::u16string_view ignorePath,
               double thresholdFraction, LanguageTag language, int32_t charsetId) {
  // The tag becomes part of the file name, so a tag holding "/" is refused before the sample is
  // read.
  if (!TagFitsFileName(language)) {
    Print(u"Language \"%S\" contains \"/\" and cannot be part of a file name.\n",
          {ShownTagBytes(language)});
    return -1;
  }
  Print(u"Building statistics with \"%s\" file...\n", {inputPath});

  CStatistics model;
  const IgnoreSet ignoreSet = LoadIgnoreSet(ignorePath);
  if (!CollectFile(inputPath, model, ignoreSet.data(), thresholdFraction)) {
    Print(u"Error building statistics file, may be file was not found...\n");
    return -1;
  }
  const std::u16string_view charsetName = GetCharsetName(charsetId);
  // An empty name marks an unknown id. The id is checked only after collection, so a bad id still
  // costs a full read of the sample.
  if (charsetName.empty()) {
    Print(u"Character set \"%d\" is unknown.\n", {charsetId});
    return -1;
  }
  const std::u16string fileName = StatisticsFileName(charsetName, language);
  if (!SaveStatistics(model, fileName, language, charsetId)) {
    Print(u"Error writing statistics file \"%s\"; any previous file of that name is unchanged.\n",
          {fileName});
    return -1;
  }
  return 0;
}
