// Locale-independent decimal conversions of a token's leading number: a
// host application that switches to a locale with a decimal comma must read
// the same values.
#ifndef PARVEX_NUMBER_TEXT_H
#define PARVEX_NUMBER_TEXT_H

#include <string_view>

// The float of the number at the start of `text` (see decimal.h); a text that
// does not begin with one gives 0, a value beyond the float range an infinity.
float slc_text_to_float(std::string_view text);
// The integer at the start of `text` ([sign] digits), saturated at the int
// range; 0 when it does not begin with one.
int slc_text_to_int(std::string_view text);

#endif  // PARVEX_NUMBER_TEXT_H
