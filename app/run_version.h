// The version command.
#pragma once

/// Prints "kestoanalyzer <version>\n", then "Shared folder: <path>\n" and
/// "Statistics files there: <count>\n" for the folder /detect falls back to.
/// Returns 0.
int RunVersion();
