// The version command.
#pragma once

#include <string_view>

/// Prints "kestoanalyzer <version>\n", then "Shared folder: <path>\n" and
/// "Statistics files there: <count>\n" for `sharedFolder`, the folder /detect
/// falls back to. Returns 0.
int RunVersion(std::u16string_view sharedFolder);
