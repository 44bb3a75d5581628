/*
 * Writes messages to standard output: Print escapes the controls in its arguments, and
 * PrintFormatted writes text as given.
 */
#include "app/print.h"

#include "platform/console.h"

void Print(std::u16string_view format, std::initializer_list<FormatArg> args) {
  platform::WriteStandardOutput(Format(format, args, Controls::Escaped));
}

void PrintFormatted(std::u16string_view text) {
  platform::WriteStandardOutput(text);
}
