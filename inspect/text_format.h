// Locale-independent texts for the reports: numbers that read back exactly
// and quoted strings that any JSON reader accepts.
#ifndef PARVEX_INSPECT_TEXT_FORMAT_H
#define PARVEX_INSPECT_TEXT_FORMAT_H

#include <string>
#include <string_view>

// The shortest decimal text that reads back as exactly `value` ("0.5",
// "1e-45"); "inf", "-inf" or "nan" for values that are not finite.
std::string float_text(float value);

// Appends `text` as a JSON string literal.  Quotes, backslashes and control
// characters are escaped; a byte that is not part of valid UTF-8 is taken as
// the Latin-1 character of that value.
void append_quoted(std::string& out, std::string_view text);

#endif  // PARVEX_INSPECT_TEXT_FORMAT_H
