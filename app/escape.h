// Names shown on one line: a file name may hold any byte but NUL.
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
