// "%f" for floats by integer arithmetic.  A float is m * 2^e with m below
// 2^24, so a million times its magnitude, rounded half to even, is an integer
// of at most 44 bits whenever e is negative, and the float itself is an
// integer whenever e is not: both cases fit 64-bit arithmetic and need no
// multi-precision work.  Values of 2^64 and more, infinities and NaNs go to
// std::to_chars, which is defined to give printf's text.  bench/format_check
// compares the result with printf for every float.
#include "tool/fixed_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t micro = 1000000;  // 10^6: six decimals

char* put_decimal(char* out, std::uint64_t value) { return std::to_chars(out, out + 20, value).ptr; }

// "00" to "99": two digits per lookup.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* put_two_digits(char* out, std::uint64_t value) {
  std::memcpy(out, digit_pairs + 2 * value, 2);
  return out + 2;
}

// Six digits, with leading zeros, for a value below 10^6.
char* put_six_digits(char* out, std::uint64_t value) {
  out = put_two_digits(out, value / 10000);
  out = put_two_digits(out, value / 100 % 100);
  return put_two_digits(out, value % 100);
}

// value / 2^shift rounded half to even, for shift from 1 to 63.
std::uint64_t shift_rounding_to_even(std::uint64_t value, int shift) {
  const std::uint64_t quotient = value >> shift;
  const std::uint64_t remainder = value & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return quotient + ((remainder > half || (remainder == half && (quotient & 1) != 0)) ? 1 : 0);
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
  if ((bits >> 31) != 0) *out++ = '-';
  if (exponent >= 0) {
    out = put_decimal(out, mantissa << exponent);
    std::memcpy(out, ".000000", 7);
    return out + 7;
  }
  // A million times the magnitude is below 2^44: shifted by 64 or more it
  // rounds to 0.
  const std::uint64_t millionths = exponent < -63 ? 0 : shift_rounding_to_even(mantissa * micro, -exponent);
  out = put_decimal(out, millionths / micro);
  *out++ = '.';
  return put_six_digits(out, millionths % micro);
}
