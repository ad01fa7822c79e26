// Locale-independent texts for the reports: quoted strings that any JSON
// reader accepts (numbers: float_text() in report_shape.h).
#ifndef PARVEX_INSPECT_TEXT_FORMAT_H
#define PARVEX_INSPECT_TEXT_FORMAT_H

#include <string>
#include <string_view>

// Appends `text` as a JSON string literal.  Quotes, backslashes and control
// characters are escaped; a byte that is not part of valid UTF-8 is taken as
// the Latin-1 character of that value.
void append_quoted(std::string& out, std::string_view text);

#endif  // PARVEX_INSPECT_TEXT_FORMAT_H
