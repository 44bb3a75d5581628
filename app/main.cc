// kestoanalyzer: guesses the language and single-byte charset of a text.
#include <string>
#include <vector>

#include "app/run_main.h"
#include "platform/data_folder.h"
#include "platform/native_string.h"

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(platform::FromNativeString(argv[i]));
  }
#ifdef KESTO_TEST_APPDATA_DIR
  // The program of the end-to-end tests: a folder of the build tree, so that
  // the tests control it and never see an installed one.
  const std::u16string appDataFolder = platform::FromNativeString(KESTO_TEST_APPDATA_DIR);
#else
  const std::u16string appDataFolder = platform::GetCommonAppDataFolder();
#endif
  return RunMain(arguments, appDataFolder);
}
