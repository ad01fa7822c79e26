// Decimal conversion of token texts.  std::from_chars is used for what the
// short path refuses because it is exact and never consults the locale.
#include "parvex/number_text.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

#include "parvex/decimal.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a value that does not fit a double is too large (rather than too
// small): the decimal position of its first significant digit decides.
// `mantissa` is the number's text without its sign, up to its exponent.
bool overflows(std::string_view mantissa, const DecimalParts& parts) {
  const std::string_view integer_digits =
      mantissa.substr(0, static_cast<std::size_t>(parts.digits - parts.fraction_digits));
  long position = 0;
  const std::size_t lead = integer_digits.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    position = static_cast<long>(integer_digits.size() - lead);
  } else {
    if (integer_digits.size() + 1 > mantissa.size()) return false;
    const std::string_view fraction_digits =
        mantissa.substr(integer_digits.size() + 1, static_cast<std::size_t>(parts.fraction_digits));
    const std::size_t first = fraction_digits.find_first_not_of('0');
    if (first == std::string_view::npos) return false;
    position = -static_cast<long>(first);
  }
  return position + parts.exponent > 0;
}

// Rounds to single precision; values beyond its range become infinities.
float narrow_to_float(double value) {
  constexpr double infinity_threshold = 0x1.ffffffp127;  // FLT_MAX plus half a unit in the last place
  const double magnitude = std::fabs(value);
  if (magnitude <= FLT_MAX) return static_cast<float>(value);
  const float limit = magnitude >= infinity_threshold ? HUGE_VALF : FLT_MAX;
  return std::signbit(value) ? -limit : limit;
}

// The full conversion, for what the short path refuses.
float convert_in_full(std::string_view text, const DecimalParts& parts) {
  if (parts.digits == 0) return 0.0f;
  const std::string_view unsigned_part = text.substr(static_cast<std::size_t>(parts.sign_length),
                                                     static_cast<std::size_t>(parts.value_length - parts.sign_length));
  double value = 0.0;
  const auto converted = std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), value);
  if (converted.ec == std::errc::result_out_of_range) value = overflows(unsigned_part, parts) ? HUGE_VAL : 0.0;
  return narrow_to_float(parts.negative ? -value : value);
}

}  // namespace

float slc_text_to_float(std::string_view text) {
  TextCursor in{text.data(), text.data() + text.size()};
  DecimalParts parts;
  scan_decimal(in, parts, true);
  float result;
  return short_value(parts, result) ? result : convert_in_full(text, parts);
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
