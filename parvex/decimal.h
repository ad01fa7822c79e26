// The decimal number grammar of the reader, written once:
//
//   [sign] digits [. digits] [(E|e) [+|-] digits]
//
// every part after the sign possibly empty.  The tokenizer uses it to find
// where a number token ends (its sign is '-' only) and to gather the parts of
// its value while scanning; the text conversion uses it on a token's text
// (where '+' is a sign too).  An exponent without digits belongs to the token
// but not to the value, and a number without any digit is worth 0.
//
// The grammar reads from a cursor: `int peek()` gives the next character
// (a value that is no digit, sign, point or 'e' where the input ends) and
// `void take()` consumes it.  Inline, so that a cursor over a block of bytes
// compiles to a pointer walk with the parts in registers.
#ifndef PARVEX_DECIMAL_H
#define PARVEX_DECIMAL_H

#include <cstdint>

#include "parvex/platform.h"

// What a scan found, as far as the value needs it; scan_decimal() sets
// every field.
struct DecimalParts {
  bool negative;
  std::uint64_t integer;  // all digits as one integer; wraps beyond 19 digits, which the short path refuses
  int digits;             // integer and fraction digits
  int fraction_digits;
  long exponent;     // clamped: only its sign matters once it is this large
  int sign_length;   // 1 when a sign was taken
  int value_length;  // characters that make up the value: sign, digits, point, exponent with digits
  int token_length;  // characters taken, a dangling exponent included
};

// The exact short path of the conversion: the number whose `digits` decimal
// digits, read as one integer, are `integer`, times ten to `power`.  False,
// with `result` unset, when it does not apply (no digit, more than 15, or a
// power beyond +-22); the full conversion then decides.
//
// When the digits, read as one integer, are below 2^53 (at most 15 of them)
// and the power of ten is within +-22, the integer and the power are exact
// doubles and one multiplication or division rounds their product once, to
// the same double as the full conversion.  Below 10^37 it always fits a float.
inline bool decimal_to_float(std::uint64_t integer, int digits, long power, bool negative, float& result) {
  // 10^22 is the largest power of ten whose digits fit the 53-bit significand.
  static constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (digits == 0 || digits > 15 || power < -22 || power > 22) return false;
  const double exact = static_cast<double>(integer);
  const double value = power >= 0 ? exact * exact_powers_of_ten[power] : exact / exact_powers_of_ten[-power];
  result = static_cast<float>(negative ? -value : value);
  return true;
}

inline bool short_value(const DecimalParts& parts, float& result) {
  return decimal_to_float(parts.integer, parts.digits, parts.exponent - parts.fraction_digits, parts.negative, result);
}

namespace decimal_detail {

inline bool is_digit(int c) { return static_cast<unsigned>(c - '0') <= 9; }

// Takes a run of digits into `integer`; returns how many there were.  The
// sum is kept in a local: the bytes read may alias the parts, so a sum kept
// in them would be stored again after every digit.
template <typename Cursor>
PARVEX_ALWAYS_INLINE int take_digits(Cursor& in, std::uint64_t& integer) {
  std::uint64_t value = integer;
  int count = 0;
  for (;;) {
    const unsigned digit = static_cast<unsigned>(in.peek() - '0');
    if (digit > 9) break;
    value = value * 10 + digit;
    in.take();
    ++count;
  }
  integer = value;
  return count;
}

}  // namespace decimal_detail

// Scans a number at the cursor into `parts`.  `plus_is_sign`: whether a
// leading '+' is the number's sign (in a text) or no part of it (in a token).
// The parts are kept in locals and stored once at the end: the bytes read
// may alias them, so parts stored as they are found would be stored again
// after every byte.
template <typename Cursor>
PARVEX_ALWAYS_INLINE void scan_decimal(Cursor& in, DecimalParts& parts, bool plus_is_sign) {
  using decimal_detail::is_digit;
  int length = 0;
  bool negative = false;
  const int first = in.peek();
  if (first == '-' || (plus_is_sign && first == '+')) {
    negative = first == '-';
    in.take();
    ++length;
  }
  const int sign_length = length;
  std::uint64_t integer = 0;
  const int integer_digits = decimal_detail::take_digits(in, integer);
  length += integer_digits;
  int fraction_digits = 0;
  if (in.peek() == '.') {
    in.take();
    fraction_digits = decimal_detail::take_digits(in, integer);
    length += 1 + fraction_digits;
  }
  int value_length = length;
  long exponent = 0;
  if (in.peek() == 'E' || in.peek() == 'e') {
    in.take();
    ++length;
    bool negative_exponent = false;
    if (in.peek() == '-' || in.peek() == '+') {
      negative_exponent = in.peek() == '-';
      in.take();
      ++length;
    }
    long written = 0;
    int exponent_digits = 0;
    for (; is_digit(in.peek()); in.take(), ++exponent_digits) {
      if (written < 1000000) written = written * 10 + (in.peek() - '0');
    }
    length += exponent_digits;
    if (exponent_digits > 0) {
      exponent = negative_exponent ? -written : written;
      value_length = length;
    }
  }
  parts.negative = negative;
  parts.integer = integer;
  parts.digits = integer_digits + fraction_digits;
  parts.fraction_digits = fraction_digits;
  parts.exponent = exponent;
  parts.sign_length = sign_length;
  parts.value_length = value_length;
  parts.token_length = length;
}

// A cursor over bytes that are followed by a byte outside the grammar (the
// tokenizer's block ends in a carriage return), so it needs no end test.
struct SentinelCursor {
  const unsigned char* p;
  int peek() const { return *p; }
  void take() { ++p; }
};

// A cursor over a text of known length.
struct TextCursor {
  const char* p;
  const char* end;
  int peek() const { return p != end ? static_cast<unsigned char>(*p) : -1; }
  void take() { ++p; }
};

#endif  // PARVEX_DECIMAL_H
