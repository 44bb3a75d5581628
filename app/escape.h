// Text shown on one line, in the program's two escaped forms. Both keep a
// printed line one line and free of terminal escapes, and both forms are part
// of the output, so each stays exactly as it is:
// - EscapeName, for paths in the records of /batch and /list: reversible and
//   fit for a quoted field; every character that is not plainly printable
//   becomes an escape, upper-case hex, stray bytes included.
// - EscapeControls, for every text a message shows (Controls::Escaped in
//   format.h): only controls become escapes, in lower-case hex; a byte that is
//   not UTF-8 is written back as itself, which no UTF-8 terminal takes for a
//   control.
#pragma once

#include <string>
#include <string_view>

/// `name` with every character that could break a line or a quoted field
/// written as an escape, so that the result holds no line break, no control
/// character and no byte that is not UTF-8, and can be read back exactly:
/// \\ and \" for a backslash and a double quote; \n, \r, \t; \xHH for the
/// other C0 controls, DEL and each byte of the name that is not UTF-8;
/// \uHHHH for the C1 controls (U+0080..U+009F) and U+2028, U+2029.
std::u16string EscapeName(std::u16string_view name);

/// `text` with a backslash doubled, line feed, tab and carriage return as \n,
/// \t and \r, and every other control character (U+0000-U+001F, U+007F,
/// U+0080-U+009F) as \x and two lower-case hex digits; all else as it is.
std::u16string EscapeControls(std::u16string_view text);
