// The "%f" text of a float, without printf.
#ifndef ZAVEDO_FIXED_FORMAT_H
#define ZAVEDO_FIXED_FORMAT_H

#include <cstddef>

// Room that format_fixed() needs: a sign, 39 digits, the point and six
// decimals; the digits of ordinary values are stored eight bytes at a time,
// a few bytes past the end of the text.
constexpr std::size_t fixed_text_room = 48;

// Writes `value`, widened to double, as printf's "%f" writes it in the C
// locale (six decimals, rounded half to even, "-0.000000", "inf", "nan") into
// `out`, which has room for fixed_text_room characters, and returns the end
// of the text; no terminator.
char* format_fixed(char* out, float value);

#endif  // ZAVEDO_FIXED_FORMAT_H
