// "%f" for floats by integer arithmetic.  A float is m * 2^e with m below
// 2^24, so a million times its magnitude, rounded half to even, is an integer
// of at most 44 bits whenever e is negative, and the float itself is an
// integer whenever e is not: both cases fit 64-bit arithmetic and need no
// multi-precision work.  Values of 2^64 and more, infinities and NaNs go to
// std::to_chars, which is defined to give printf's text.  The digits are
// written eight at a time from a word; the text is written with room to
// spare, which the caller provides.  The unit tests compare the result with
// printf on the edge values and a sample of the floats, bench/format_check
// on all of them.
#include "tool/fixed_format.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t micro = 1000000;  // 10^6: six decimals

// The eight decimal digits of a value below 10^8, with leading zeros, as
// digit values 0 to 9 in the bytes of a word, the first digit in the lowest
// byte.  The value is split into halves of four digits, the halves into
// pairs and the pairs into digits, each step on every lane of the word at
// once; division by 100 and by 10 is done by multiplying with rounded
// reciprocals that are exact for these ranges.
inline std::uint64_t eight_digits(std::uint64_t value) {
  std::uint64_t lanes = value / 10000 | (value % 10000) << 32;               // 32-bit lanes below 10^4
  const std::uint64_t hundreds = (lanes * 5243) >> 19 & 0x0000007f0000007f;  // lane / 100
  lanes = hundreds | (lanes - hundreds * 100) << 16;                         // 16-bit lanes below 100
  const std::uint64_t tens = (lanes * 103) >> 10 & 0x000f000f000f000f;       // lane / 10
  return tens | (lanes - tens * 10) << 8;                                    // bytes below 10
}

constexpr std::uint64_t ascii_zeros = 0x3030303030303030;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "put_word stores the bytes of a word in text order on little- and big-endian machines only");

// The bytes of `word` in the opposite order; compilers make one instruction
// of the loop.
constexpr std::uint64_t reversed_bytes(std::uint64_t word) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i, word >>= 8) reversed = reversed << 8 | (word & 0xff);
  return reversed;
}

static_assert(reversed_bytes(0x0102030405060708) == 0x0807060504030201);

// Stores all eight bytes of `text` at `out`, its lowest byte first; the
// caller keeps the first `length` and writes over the rest.
char* put_word(char* out, std::uint64_t text, int length) {
  if constexpr (std::endian::native == std::endian::big) text = reversed_bytes(text);
  std::memcpy(out, &text, sizeof text);
  return out + length;
}

// A value below 10^8 without leading zeros: the first non-zero digit is
// found from the lowest set bit; a zero keeps its last digit.
char* put_integer(char* out, std::uint64_t value) {
  const std::uint64_t digits = eight_digits(value);
  const int leading_zeros = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
  return put_word(out, (digits | ascii_zeros) >> (8 * leading_zeros), 8 - leading_zeros);
}

// Six digits, with leading zeros, for a value below 10^6.
char* put_six_digits(char* out, std::uint64_t value) {
  return put_word(out, (eight_digits(value) | ascii_zeros) >> 16, 6);
}

// A value below 100 from its millionths: its two integer digits and six
// decimals are the eight digits of one word; a leading zero is dropped.
char* put_below_hundred(char* out, std::uint64_t millionths) {
  const std::uint64_t text = eight_digits(millionths) | ascii_zeros;
  const int integer_digits = millionths >= 10 * micro ? 2 : 1;
  out = put_word(out, text >> (8 * (2 - integer_digits)), integer_digits);
  *out++ = '.';
  return put_word(out, text >> 16, 6);
}

// value / 2^shift rounded half to even, for shift from 1 to 63 and a value
// below 2^62.  Adding one less than a half rounds every remainder above a
// half up and every other down; adding the quotient's lowest bit as well
// rounds an exact half up only from an odd quotient.
std::uint64_t shift_rounding_to_even(std::uint64_t value, int shift) {
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return (value + (half - 1) + ((value >> shift) & 1)) >> shift;
}

}  // namespace

char* format_fixed(char* out, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased_exponent = static_cast<int>((bits >> 23) & 0xff);
  const std::uint64_t fraction = bits & 0x7fffff;
  const std::uint64_t mantissa = biased_exponent == 0 ? fraction : fraction | 0x800000;
  const int exponent = (biased_exponent == 0 ? 1 : biased_exponent) - 150;  // value = mantissa * 2^exponent
  if (biased_exponent == 0xff || exponent > 40) {
    return std::to_chars(out, out + fixed_text_room, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
  }
  *out = '-';
  out += bits >> 31;
  if (exponent >= 0) {
    out = std::to_chars(out, out + 20, mantissa << exponent).ptr;
    std::memcpy(out, ".000000", 7);
    return out + 7;
  }
  // A million times the magnitude is below 2^44, so its integer part is
  // below 10^8; shifted by 64 or more it rounds to 0.
  const std::uint64_t millionths = exponent < -63 ? 0 : shift_rounding_to_even(mantissa * micro, -exponent);
  if (millionths < 100 * micro) return put_below_hundred(out, millionths);
  out = put_integer(out, millionths / micro);
  *out++ = '.';
  return put_six_digits(out, millionths % micro);
}
