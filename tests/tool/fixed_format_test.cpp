/*
 * Compares format_fixed with printf's text, which is taken as the truth. Chosen edge values go
 * through fixed_text, which also guards the end of the buffer, and are compared as strings. A
 * strided walk over the bit patterns of float then samples the whole range, with smaller steps
 * inside the edge ranges.
 */
#include "tool/fixed_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "common/fixed_format_agreement.h"

namespace {

// format_fixed's text, checked not to write past the room it asks for.
std::string fixed_text(float value) {
  constexpr char untouched = '\x5a';
  char buffer[fixed_text_room + 16];
  std::memset(buffer, untouched, sizeof buffer);
  const char* end = format_fixed(buffer, value);
  // Sixteen marked bytes lie past the room format_fixed may use, so a text that ran over would
  // change them. A mismatch does not end the test, so the text is still returned and compared.
  for (std::size_t i = fixed_text_room; i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], untouched) << "byte " << i << " written for " << printf_fixed(value);
  }
  // The length comes from the returned end, so no terminating NUL is relied on.
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// Copies the bits instead of converting the number: 1 gives the smallest subnormal, not 1.0f.
float from_bits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

struct Edge {
  const char* what;
  float value;
};

TEST(FixedFormat, EdgeValuesAsPrintfWritesThem) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  // Ties go to the even digit: 0.0078125 becomes 0.007812, while 0.0234375 becomes 0.023438. Near
  // one, 0.9999995f is stored as about 0.99999952 and carries to 1.000000, but 0.99999946f stays
  // at 0.999999.
  const Edge edges[] = {
      {"zero", 0.0f},
      {"negative zero", -0.0f},
      {"one", 1.0f},
      {"minus one half", -0.5f},
      {"a tenth", 0.1f},
      {"tie at the seventh decimal, rounded down to even", 0.0078125f},
      {"tie at the seventh decimal, rounded up to even", 0.0234375f},
      {"just below that tie", std::nextafter(0.0234375f, 0.0f)},
      {"just above that tie", std::nextafter(0.0234375f, 1.0f)},
      {"just below half a millionth", 5e-7f},
      {"just above half a millionth", std::nextafter(5e-7f, 1.0f)},
      {"a millionth", 1e-6f},
      {"rounds up into the integer part", 0.9999995f},
      {"stays below one", 0.99999946f},
      {"a million", 1e6f},
      {"the largest float below a million", std::nextafter(1e6f, 0.0f)},
      {"the last float with a fraction", 8388607.5f},
      {"two to the 24", 16777216.0f},
      {"a hundred million", 1e8f},
      {"two to the 40", 1099511627776.0f},
      {"the largest float below two to the 64", std::nextafter(18446744073709551616.0f, 0.0f)},
      {"two to the 64", 18446744073709551616.0f},
      {"the largest finite float", FLT_MAX},
      {"the lowest finite float", -FLT_MAX},
      {"the smallest normal float", FLT_MIN},
      {"the smallest subnormal", from_bits(1)},
      {"the largest subnormal", from_bits(0x007fffff)},
      {"a negative subnormal", -from_bits(1)},
      {"infinity", infinity},
      {"minus infinity", -infinity},
      {"NaN", std::numeric_limits<float>::quiet_NaN()},
      {"NaN with the sign bit", -std::numeric_limits<float>::quiet_NaN()},
  };
  for (const Edge& edge : edges) EXPECT_EQ(fixed_text(edge.value), printf_fixed(edge.value)) << edge.what;
}

// A sample of the long run in bench/format_check: prime strides, so that the
// samples fall on every exponent and all low mantissa bits.
TEST(FixedFormat, SampleOfEveryFloatAsPrintfWritesIt) {
  std::string difference;
  const auto agrees = [&](std::uint32_t bits) { return fixed_format_agrees(bits, difference); };
  EXPECT_TRUE(every_edge_range([&](std::uint64_t first, std::uint64_t last) {
    return every_pattern(first, last, 8191, agrees);
  })) << difference;
  // The end of the range is 2^32 itself, which needs 64 bits; this stride visits about 65,551
  // patterns.
  EXPECT_TRUE(every_pattern(0, std::uint64_t{1} << 32, 65521, agrees)) << difference;
}

}  // namespace
