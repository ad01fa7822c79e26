// The check that format_fixed() writes what printf's "%f" writes for a float
// widened to double, shared by the unit tests (a sample of the floats) and
// bench/format_check (many more, or all 2^32 with --all).
#ifndef ZAVEDO_TESTS_FIXED_FORMAT_AGREEMENT_H
#define ZAVEDO_TESTS_FIXED_FORMAT_AGREEMENT_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tool/fixed_format.h"

// What glibc's printf writes for `value` with "%f", widened to double.  A
// NaN with the sign bit is "-nan", as in the dialog scripts on every system;
// MinGW-w64's printf leaves that sign out, so the reference writes it in
// front of the text of the NaN without it.
inline std::string printf_fixed(float value) {
  if (std::isnan(value) && std::signbit(value)) return "-" + printf_fixed(std::fabs(value));
  char text[400];  // "%f" of the largest float has 46 characters; room for any double
  const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

// True when both write the same text for the float of bit pattern `bits`;
// otherwise `difference` gets the pattern and both texts.
inline bool fixed_format_agrees(std::uint32_t bits, std::string& difference) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  const std::string expected = printf_fixed(value);
  char got[fixed_text_room];
  const char* end = format_fixed(got, value);
  const std::string_view written(got, static_cast<std::size_t>(end - got));
  if (expected == written) return true;
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%08x", static_cast<unsigned>(bits));
  difference =
      std::string("bits ") + pattern + ": printf \"" + expected + "\", format_fixed \"" + std::string(written) + "\"";
  return false;
}

// Biased exponents around the ends of format_fixed's integer path: the
// subnormals and 2^-64 and below, where every value rounds to zero; 2^-23 to
// 2^0, where the integer part starts; 2^23, where the fraction ends; and 2^40
// to 2^64, where the path hands over to the general conversion.
inline constexpr std::uint32_t fixed_format_edge_exponents[] = {0,   1,   85,  86,  87,  104, 105, 126,
                                                                127, 149, 150, 189, 190, 191, 254, 255};

// Calls `check` on every bit pattern first, first + stride, ... below last;
// false as soon as one call gives false.
template <class Check>
bool every_pattern(std::uint64_t first, std::uint64_t last, std::uint64_t stride, Check check) {
  for (std::uint64_t bits = first; bits < last; bits += stride) {
    if (!check(static_cast<std::uint32_t>(bits))) return false;
  }
  return true;
}

// Calls `each_range(first, last)` on the bit patterns of each edge exponent,
// of either sign; false as soon as one call gives false.
template <class EachRange>
bool every_edge_range(EachRange each_range) {
  for (const std::uint32_t biased : fixed_format_edge_exponents) {
    for (const std::uint32_t sign : {0u, 1u}) {
      const std::uint64_t first = (std::uint64_t{sign} << 31) | (std::uint64_t{biased} << 23);
      if (!each_range(first, first + (std::uint64_t{1} << 23))) return false;
    }
  }
  return true;
}

#endif  // ZAVEDO_TESTS_FIXED_FORMAT_AGREEMENT_H
