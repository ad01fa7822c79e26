// Decimal conversion of token texts.  std::from_chars is used because it is
// exact and never consults the locale: a host application that switches to a
// locale with a decimal comma must read the same values.
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "parvex/parvex_internal.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of a leading decimal number: [sign] digits [. digits] [(e|E) [sign] digits].
struct DecimalText {
  bool negative = false;
  std::string_view unsigned_part;  // mantissa and exponent, without the sign
  std::string_view integer_digits;
  std::string_view fraction_digits;
  long exponent = 0;  // clamped: only its sign matters once it is this large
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

// The usual text of a default value, converted in one pass (see
// slc_decimal_to_float()).  False, with `result` unset, when the short path
// does not hold or the text does not begin with a number.
bool convert_short(std::string_view text, float& result) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint64_t integer = 0;  // wraps with more than 19 digits, which are refused below
  const int integer_digits = read_digits(p, end, integer);
  int fraction_digits = 0;
  if (p != end && *p == '.') fraction_digits = read_digits(++p, end, integer);
  return slc_decimal_to_float(integer, integer_digits + fraction_digits, read_exponent(p, end) - fraction_digits,
                              negative, result);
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
