/*
 * Parses the arguments into Options, builds the settings shared by detect, batch, version and
 * list, and dispatches on the mode. An allocation failure inside any command becomes a message
 * naming the input and a status of -1. RunMain then overrides the command's status with -1
 * whenever standard output failed, so a command that succeeded but could not print still fails.
 */
#include "app/run_main.h"

#include <new>

#include "app/model_search.h"
#include "app/options.h"
#include "app/print.h"
#include "app/run_batch.h"
#include "app/run_collect.h"
#include "app/run_compile.h"
#include "app/run_detect.h"
#include "app/run_list.h"
#include "app/run_version.h"
#include "app/usage.h"
#include "platform/console.h"

namespace {

int RunCommand(std::span<const std::u16string> arguments, std::u16string_view appDataFolder) {
  Options options;
  // Console input is switched before anything else, even before the usage text.
  platform::SetConsoleInputToUtf16();
  // With only the program name there is nothing to run: print the usage and return 0.
  if (arguments.size() < 2) {
    PrintUsage();
    return 0;
  }
  // Any refusal from ParseOptions is reported as an unsupported Unicode charset; this line gives
  // no other reason.
  if (!ParseOptions(arguments.subspan(1), options)) {
    Print(u"UTF-8, UTF-16 or UTF-32 character sets are not supported.\n");
    return -1;
  }
  DetectSettings settings;
  if (options.TopValue) {
    // An empty result means the text is not a line count of 1 or more, and the run stops before
    // any command.
    settings.Top = ParseLineCount(*options.TopValue);
    if (!settings.Top) {
      Print(u"/top needs a whole number of lines, 1 or more, not \"%s\".\n", {*options.TopValue});
      return -1;
    }
  }
  settings.ModelFolders = options.ModelFolders;
  // The shared folder is derived for every mode, since version and list report on it too.
  settings.SharedFolder = SharedStatisticsFolder(appDataFolder);
  const Ranking ranking = options.Robust ? Ranking::Robust : Ranking::Plain;
  // A text too large for memory ends the command, which has freed all it
  // held by then; a collect has written nothing, so an old file stays.
  try {
    switch (options.Mode) {
      case RunMode::Collect:
        return RunCollect(options.InputPath, options.IgnorePath, options.ThresholdFraction,
                          options.Language, options.CharsetId);
      case RunMode::Detect:
        return RunDetect(options.InputPath, options.Weights, ranking, settings);
      case RunMode::Batch:
        return RunBatch(options.BatchListPath,
                        options.BatchSeparator == u'\n' ? BatchForm::Lines : BatchForm::Nul,
                        options.Weights, ranking, settings);
      case RunMode::Version:
        return RunVersion(settings.SharedFolder);
      case RunMode::List:
        return RunList(options.ModelFolders, settings.SharedFolder);
      case RunMode::Compile:
        return RunCompile(options.CompileFolder);
      // No mode falls out of the switch to the usage text, with status 0.
      case RunMode::None:
        break;
    }
  } catch (const std::bad_alloc&) {
    // The message names the batch list in batch mode, and the input path in every other mode.
    const std::u16string& what =
        options.Mode == RunMode::Batch ? options.BatchListPath : options.InputPath;
    Print(u"Not enough memory to process \"%s\".\n", {what});
    return -1;
  }
  PrintUsage();
  return 0;
}

}  // namespace

int RunMain(std::span<const std::u16string> arguments, std::u16string_view appDataFolder) {
  const int status = RunCommand(arguments, appDataFolder);
  // Output that could not be written is a failure however the command went.
  return platform::StandardOutputFailed() ? -1 : status;
}
