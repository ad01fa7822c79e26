/*
 * Fixes how the reader turns text into numbers: a table of texts with the float that each must
 * give, then separate checks for overflow, underflow and integers. Scanning stops at the first
 * character that cannot continue the number, and text that does not start with a number gives 0
 * instead of an error.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>

#include "parvex/parvex_internal.h"

namespace {

struct FloatCase {
  const char* text;
  float expected;
};

TEST(TextToFloat, ConvertsTheLeadingDecimalNumberOnly) {
  const FloatCase cases[] = {
      {"0.5", 0.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-2", -2.0f},
      {"+3", 3.0f},
      {"1.5e-3", 1.5e-3f},
      {"1e+", 1.0f},
      {"3e", 3.0f},
      {"2.5.0", 2.5f},
      {"250x", 250.0f},
      {"-", 0.0f},
      {".", 0.0f},
      {"", 0.0f},
      {"abc", 0.0f},
      {" 1", 0.0f},
      {"inf", 0.0f},
      {"nan", 0.0f},
      {"0x10", 0.0f},
      {"-.25E1", -2.5f},
      {"0.1", 0.1f},
      {"1e-50", 0.0f},
      {"3.4028235e38", FLT_MAX},
      // Mantissas of seven to nine characters, the point at either end, and
      // text after the number that could be mistaken for more of it.
      {"1234567", 1234567.0f},
      {"12345678", 12345678.0f},
      {"123456789", 123456789.0f},
      {"1234567.", 1234567.0f},
      {"123456.7", 123456.7f},
      {"1.2345678", 1.2345678f},
      {"-.1234567", -0.1234567f},
      {"0000000.5", 0.5f},
      {"1234.5678e1", 12345.678f},
      {"9.5.5.5.5", 9.5f},
      {"7e+03x", 7000.0f},
      {"45.-3", 45.0f},
  };
  for (const FloatCase& c : cases) {
    // The comparison is exact, so a result one rounding step away fails. It treats -0 and 0 as
    // equal, which leaves the sign of the result for "-" open.
    EXPECT_EQ(slc_text_to_float(c.text), c.expected) << "text: \"" << c.text << '"';
  }
}

TEST(TextToFloat, ValuesBeyondSinglePrecisionBecomeInfinities) {
  EXPECT_EQ(slc_text_to_float("1e39"), HUGE_VALF);
  EXPECT_EQ(slc_text_to_float("-1e39"), -HUGE_VALF);
  EXPECT_EQ(slc_text_to_float("1e400"), HUGE_VALF);
  EXPECT_EQ(slc_text_to_float("-123456e99999999999"), -HUGE_VALF);
  // A zero mantissa wins over the huge exponent, so this is neither infinity nor NaN.
  EXPECT_EQ(slc_text_to_float("0.000e99999"), 0.0f);
  EXPECT_EQ(slc_text_to_float("1e-400"), 0.0f);
  // -0.0f == 0.0f holds, so only signbit shows that the sign survives underflow.
  EXPECT_TRUE(std::signbit(slc_text_to_float("-1e-400")));
}

TEST(TextToInt, ReadsSignAndDigitsAndSaturates) {
  EXPECT_EQ(slc_text_to_int("4"), 4);
  EXPECT_EQ(slc_text_to_int("-3x"), -3);
  EXPECT_EQ(slc_text_to_int("+7"), 7);
  EXPECT_EQ(slc_text_to_int("x"), 0);
  EXPECT_EQ(slc_text_to_int(" 4"), 0);
  // Twenty nines exceed even 64 bits, so saturation cannot rely on a wider intermediate integer.
  EXPECT_EQ(slc_text_to_int("99999999999999999999"), INT_MAX);
  EXPECT_EQ(slc_text_to_int("-99999999999999999999"), INT_MIN);
}

}  // namespace
