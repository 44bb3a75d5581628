/*
 * Prints the program's version, the shared folder, and how many statistics files that folder
 * holds. The #error stops any build that does not define the version macro.
 */
#include "app/run_version.h"

#include "app/print.h"
#include "stats/stat_discovery.h"

#ifndef KESTO_VERSION
#error "KESTO_VERSION must give the program's version"
#endif

int RunVersion(std::u16string_view folder) {
  const auto count = static_cast<int32_t>(FindStatisticsFiles(folder).GetCount());
  Print(u"kestoanalyzer %s\n", {std::u16string_view(u"" KESTO_VERSION)});
  Print(u"Shared folder: %s\n", {folder});
  Print(u"Statistics files there: %d\n", {count});
  return 0;
}
