// Decimal conversion of token texts.  std::from_chars is used because it is
// exact and never consults the locale: a host application that switches to a
// locale with a decimal comma must read the same values.
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "parvex/parvex_internal.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of a leading decimal number: [sign] digits [. digits] [(e|E) [sign] digits].
struct DecimalText {
  bool negative = false;
  std::string_view unsigned_part;  // mantissa and exponent, without the sign
  std::string_view integer_digits;
  std::string_view fraction_digits;
  long exponent = 0;               // clamped: only its sign matters once it is this large
};

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - from;
}

long clamped_exponent(std::string_view digits, bool negative) {
  long value = 0;
  for (char c : digits) value = value < 1000000 ? value * 10 + (c - '0') : value;
  return negative ? -value : value;
}

// Reads the number at the start of `text`; false when it does not begin with
// one (no digit before the exponent).
bool split_decimal(std::string_view text, DecimalText& number) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
  const std::size_t start = i;
  number.integer_digits = text.substr(i, count_digits(text, i));
  i += number.integer_digits.size();
  if (i < text.size() && text[i] == '.') {
    ++i;
    number.fraction_digits = text.substr(i, count_digits(text, i));
    i += number.fraction_digits.size();
  }
  if (number.integer_digits.empty() && number.fraction_digits.empty()) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negative_exponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
    const std::size_t digits = count_digits(text, j);
    if (digits > 0) {
      number.exponent = clamped_exponent(text.substr(j, digits), negative_exponent);
      i = j + digits;
    }
  }
  number.unsigned_part = text.substr(start, i - start);
  return true;
}

// Whether a value that does not fit a double is too large (rather than too
// small): the decimal position of its first significant digit decides.
bool overflows(const DecimalText& number) {
  long position = 0;
  const std::size_t lead = number.integer_digits.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    position = static_cast<long>(number.integer_digits.size() - lead);
  } else {
    const std::size_t first = number.fraction_digits.find_first_not_of('0');
    if (first == std::string_view::npos) return false;
    position = -static_cast<long>(first);
  }
  return position + number.exponent > 0;
}

// Exact powers of ten of a double: 10^22 is the largest whose digits fit the
// 53-bit significand.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Rounds to single precision; values beyond its range become infinities.
float narrow_to_float(double value) {
  constexpr double infinity_threshold = 0x1.ffffffp127;  // FLT_MAX plus half a unit in the last place
  const double magnitude = std::fabs(value);
  if (magnitude <= FLT_MAX) return static_cast<float>(value);
  const float limit = magnitude >= infinity_threshold ? HUGE_VALF : FLT_MAX;
  return std::signbit(value) ? -limit : limit;
}

// Reads a run of digits at `p` into `integer`; returns how many there were.
int read_digits(const char*& p, const char* end, std::uint64_t& integer) {
  const char* const first = p;
  for (; p != end && is_digit(*p); ++p) integer = integer * 10 + static_cast<std::uint64_t>(*p - '0');
  return static_cast<int>(p - first);
}

// The exponent of a short number: `p` is at the character after its digits
// (or at `end`); an (e|E) [sign] digits there is read, clamped.
long read_exponent(const char* p, const char* end) {
  if (p == end || (*p != 'e' && *p != 'E')) return 0;
  const char* q = p + 1;
  bool negative_exponent = false;
  if (q != end && (*q == '+' || *q == '-')) negative_exponent = *q++ == '-';
  const char* const digits_start = q;
  while (q != end && is_digit(*q)) ++q;
  return clamped_exponent(std::string_view(digits_start, static_cast<std::size_t>(q - digits_start)),
                          negative_exponent);
}

// One multiplication or division of exact doubles rounds to the same double
// as the full conversion; see convert_short().
inline bool scale_exactly(std::uint64_t integer, long power, bool negative, float& result) {
  if (power < -22 || power > 22) return false;
  const double exact = static_cast<double>(integer);
  const double value = power >= 0 ? exact * exact_powers_of_ten[power] : exact / exact_powers_of_ten[-power];
  result = narrow_to_float(negative ? -value : value);
  return true;
}

// The first `length` bytes of `p` (length below 8) in a word, the first byte
// lowest, the other bytes 0: two overlapping loads instead of one per byte.
std::uint64_t load_short(const char* p, std::size_t length) {
  if (length >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + length - 4, 4);
    return low | static_cast<std::uint64_t>(high) << (8 * (length - 4));
  }
  if (length == 0) return 0;
  const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i); };
  return byte(0) | byte(length / 2) | byte(length - 1);
}

// Bit 7 of each byte of `bytes` set where the byte is no decimal digit.
std::uint64_t non_digit_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t low_seven = 0x7f7f7f7f7f7f7f7f, high_bits = 0x8080808080808080;
  const std::uint64_t offset = bytes ^ 0x3030303030303030;  // digits become 0 to 9
  // Adding 0x76 to the low seven bits carries into bit 7 from 10 on; bytes of
  // 0x80 and more have bit 7 already.  No byte carries into the next.
  return (((offset & low_seven) + 0x7676767676767676) | offset) & high_bits;
}

// The value of `count` digits (1 to 8) held as values 0 to 9 in the low
// bytes of `digits`, the first digit lowest: pairs, then groups of four,
// then the whole, each step on all lanes at once.
std::uint64_t value_of_digits(std::uint64_t digits, int count) {
  std::uint64_t lanes = digits << (8 * (8 - count));  // the missing digits become leading zeros
  lanes = lanes * 10 + (lanes >> 8);
  lanes = ((lanes & 0x000000ff000000ff) * (100 + (1000000ull << 32)) +
           ((lanes >> 16) & 0x000000ff000000ff) * (1 + (10000ull << 32))) >>
          32;
  return lanes & 0xffffffff;
}

std::uint64_t low_bytes(std::uint64_t word, int count) { return word & ((std::uint64_t{1} << (8 * count)) - 1); }

// The short path for a mantissa that ends, with its point, within the first
// eight characters after the sign, as almost every default value does: its
// digits are found and read from one word, without a branch per character.
// False, with `result` unset, when the mantissa may run on, has no digit, or
// convert_short() would refuse the number.
bool convert_in_word(const char* p, const char* end, bool negative, float& result) {
  const std::size_t length = static_cast<std::size_t>(end - p);
  std::uint64_t bytes;
  if (length >= 8) {
    std::memcpy(&bytes, p, 8);
  } else {
    bytes = load_short(p, length);  // the zeros after the text end the mantissa
  }
  const std::uint64_t non_digits = non_digit_bytes(bytes);
  if (non_digits == 0) return false;
  const int point = __builtin_ctzll(non_digits) / 8;  // where the integer digits end
  if (static_cast<char>(bytes >> (8 * point)) != '.') {
    if (point == 0) return false;
    const std::uint64_t integer = value_of_digits(low_bytes(bytes ^ 0x3030303030303030, point), point);
    return scale_exactly(integer, read_exponent(p + point, end), negative, result);
  }
  const std::uint64_t after_point = non_digits & ~(std::uint64_t{0xff} << (8 * point));
  if (after_point == 0) return false;
  const int stop = __builtin_ctzll(after_point) / 8;  // where the fraction digits end
  const int fraction_digits = stop - point - 1;
  const int digits = point + fraction_digits;
  if (digits == 0) return false;
  const std::uint64_t values = bytes ^ 0x3030303030303030;  // digits become 0 to 9, without borrows
  const std::uint64_t joined = low_bytes(values, point) | low_bytes(values >> (8 * (point + 1)), fraction_digits) << (8 * point);
  const long power = read_exponent(p + stop, end) - fraction_digits;
  return scale_exactly(value_of_digits(joined, digits), power, negative, result);
}

// The usual text of a default value, converted in one pass: when its digits,
// read as one integer, are below 2^53 (at most 15 of them) and its power of
// ten is within +-22, the integer and the power are exact doubles and one
// multiplication or division rounds their product once, to the same double
// as the full conversion.  False, with `result` unset, when that does not
// hold or the text does not begin with a number.
bool convert_short(std::string_view text, float& result) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (convert_in_word(p, end, negative, result)) return true;
  std::uint64_t integer = 0;  // wraps with more than 19 digits, which are refused below
  const int integer_digits = read_digits(p, end, integer);
  int fraction_digits = 0;
  if (p != end && *p == '.') fraction_digits = read_digits(++p, end, integer);
  const int digits = integer_digits + fraction_digits;
  if (digits == 0 || digits > 15) return false;
  return scale_exactly(integer, read_exponent(p, end) - fraction_digits, negative, result);
}


// The full conversion, for what convert_short() refuses.  Out of line, so
// that the short path keeps a small frame.
[[gnu::cold]] float convert_in_full(std::string_view text) {
  DecimalText number;
  if (!split_decimal(text, number)) return 0.0f;
  double value = 0.0;
  const char* first = number.unsigned_part.data();
  const auto converted = std::from_chars(first, first + number.unsigned_part.size(), value);
  if (converted.ec == std::errc::result_out_of_range) value = overflows(number) ? HUGE_VAL : 0.0;
  return narrow_to_float(number.negative ? -value : value);
}

}  // namespace

float slc_text_to_float(std::string_view text) {
  float result;
  return convert_short(text, result) ? result : convert_in_full(text);
}

int slc_text_to_int(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}
