// Printing messages: formatted (see format.h) and written to standard output.
#pragma once

#include <initializer_list>
#include <string_view>

#include "app/format.h"

/// Formats and writes one message to standard output; nothing goes to
/// standard error. Control characters of paths and tags are shown escaped
/// (see format.h), so that a name can neither break a report line nor send
/// terminal escapes.
void Print(std::u16string_view format, std::initializer_list<FormatArg> args = {});

/// Writes `text`, already formatted (its arguments shown safely), as it is.
void PrintFormatted(std::u16string_view text);
