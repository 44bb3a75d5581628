/*
 * Expands a printf-style format into a UTF-16 string. The loop copies plain text, and at each '%'
 * ParseConversion reads flags, width, precision and letter, and Take pulls the next argument after
 * checking its kind. Strings are padded here, while numbers are built by snprintf from a rebuilt
 * spec. One pointer walks the arguments in order across all conversions, and arguments left over
 * at the end are ignored.
 */
#include "app/format.h"

#include "app/escape.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

struct Conversion {
  std::string Flags;
  size_t Width = 0;
  bool HasPrecision = false;
  size_t Precision = 0;
  char16_t Letter = 0;
};

bool IsFlag(char16_t c) {
  return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

// Leaves i on the first non-digit; no digits gives 0, which AppendPadded and FormatNumber both
// treat as no width.
size_t ReadCount(std::u16string_view format, size_t& i) {
  size_t value = 0;
  while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
    value = value * 10 + static_cast<size_t>(format[i] - u'0');
    ++i;
  }
  return value;
}

/// Parses the conversion that starts after a '%' at `i`; `i` ends after its letter.
Conversion ParseConversion(std::u16string_view format, size_t& i) {
  Conversion conversion;
  while (i < format.size() && IsFlag(format[i])) {
    conversion.Flags.push_back(static_cast<char>(format[i++]));
  }
  conversion.Width = ReadCount(format, i);
  if (i < format.size() && format[i] == u'.') {
    ++i;
    conversion.HasPrecision = true;
    conversion.Precision = ReadCount(format, i);
  }
  // A '%' at the very end, or "%5" with nothing after it, has no letter and throws like an
  // argument mismatch.
  if (i >= format.size()) {
    throw std::logic_error("format ends inside a conversion");
  }
  conversion.Letter = format[i++];
  return conversion;
}

void AppendPadded(std::u16string& out, const std::u16string& text, const Conversion& conversion) {
  const bool left = conversion.Flags.find('-') != std::string::npos;
  // Width and text are both measured in UTF-16 units: for "% 15s" and a 12-unit name, 3 spaces go
  // before the text, or after it with the '-' flag.
  const size_t padding = conversion.Width > text.size() ? conversion.Width - text.size() : 0;
  if (!left) {
    out.append(padding, u' ');
  }
  out.append(text);
  if (left) {
    out.append(padding, u' ');
  }
}

/// A number through the C library's formatting, which never depends on the
/// locale here: the program does not change it from "C".
template <typename Number>
std::u16string FormatNumber(const Conversion& conversion, const char* length, Number number) {
  std::string spec = "%" + conversion.Flags;
  if (conversion.Width != 0) {
    spec += std::to_string(conversion.Width);
  }
  if (conversion.HasPrecision) {
    spec += "." + std::to_string(conversion.Precision);
  }
  spec += length;
  spec.push_back(static_cast<char>(conversion.Letter));
  // The first call with no buffer only measures; the buffer is one longer to hold snprintf's NUL
  // and is then cut back, so "%8.4f" of 12.5 gives " 12.5000".
  const int size = std::snprintf(nullptr, 0, spec.c_str(), number);
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), spec.c_str(), number);
  text.resize(static_cast<size_t>(size));
  return std::u16string(text.begin(), text.end());
}

const FormatArg& Take(const FormatArg*& next, const FormatArg* end, FormatArg::Kind kind) {
  // The kind must match exactly: an int32_t given to %f, or a string given to %S, throws instead
  // of being converted.
  if (next == end || next->ArgKind != kind) {
    throw std::logic_error("format conversion without an argument of its kind");
  }
  return *next++;
}

}  // namespace

std::u16string Format(std::u16string_view format, std::initializer_list<FormatArg> args,
                      Controls controls) {
  const auto shown = [controls](std::u16string text) {
    return controls == Controls::Escaped ? EscapeControls(text) : text;
  };
  std::u16string out;
  const FormatArg* next = args.begin();
  for (size_t i = 0; i < format.size();) {
    if (format[i] != u'%') {
      out.push_back(format[i++]);
      continue;
    }
    ++i;
    const Conversion conversion = ParseConversion(format, i);
    switch (conversion.Letter) {
      case u'%':
        out.push_back(u'%');
        break;
      case u's': {
        std::u16string_view text = Take(next, args.end(), FormatArg::Kind::Wide).Wide;
        if (conversion.HasPrecision) {
          // Precision cuts the string to its first Precision units before escaping, so a cut never
          // splits an escape; substr keeps a shorter string whole.
          text = text.substr(0, conversion.Precision);
        }
        AppendPadded(out, shown(std::u16string(text)), conversion);
        break;
      }
      case u'S': {
        const auto bytes = Take(next, args.end(), FormatArg::Kind::Bytes).Bytes;
        std::u16string text;
        for (const uint8_t byte : bytes) {
          // Stops at the first NUL byte or after Precision bytes, whichever comes first: bytes
          // {'a','b',0,'c'} give "ab".
          if (byte == 0 || (conversion.HasPrecision && text.size() == conversion.Precision)) {
            break;
          }
          text.push_back(static_cast<char16_t>(byte));
        }
        AppendPadded(out, shown(text), conversion);
        break;
      }
      case u'd':
        out +=
            FormatNumber(conversion, "", Take(next, args.end(), FormatArg::Kind::Integer).Integer);
        break;
      case u'f':
        out += FormatNumber(conversion, "", Take(next, args.end(), FormatArg::Kind::Real).Real);
        break;
      default:
        throw std::logic_error("unknown format conversion");
    }
  }
  return out;
}
