// The program's entry point, free of the process's own argument encoding.
#pragma once

#include <span>
#include <string>
#include <string_view>

/// Reads every option, then runs the collect or the detect command, or prints
/// the usage text. `arguments[0]` is the program's name and is not examined.
/// `appDataFolder` is the machine-wide application-data folder, which holds
/// the shared folder of statistics files.
/// Returns the exit status: 0, or -1 (a refused charset, a failed command, a
/// text too large for the memory there is, or standard output that could not
/// be written).
int RunMain(std::span<const std::u16string> arguments, std::u16string_view appDataFolder);
