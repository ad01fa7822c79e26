// Checks that the reader converts number texts to the float that the full
// decimal conversion gives: std::from_chars to the nearest double, then
// rounded to single precision.  Random texts of every shape the tokenizer
// delivers (sign, integer digits, fraction digits, exponent), with runs of
// 0, 5 and 9 that make halfway cases, on both sides of every limit of the
// reader's short-number path.
#include "checks/number_agreement.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "parvex/number_text.h"

namespace {

std::string random_digits(std::mt19937& random, int count) {
  static const char pool[] = "0123456789000555999";
  std::string digits;
  for (int i = 0; i < count; ++i) digits += pool[random() % (sizeof pool - 1)];
  return digits;
}

// A number text and its unsigned part, which the full conversion reads.
struct NumberText {
  std::string text;
  std::string unsigned_part;
  bool negative;
};

NumberText random_number(std::mt19937& random) {
  NumberText number;
  number.negative = random() % 2 == 0;
  const int integer_digits = static_cast<int>(random() % 19);
  const int fraction_digits = static_cast<int>(random() % 19);
  number.unsigned_part = random_digits(random, integer_digits);
  if (fraction_digits > 0 || random() % 4 == 0) number.unsigned_part += "." + random_digits(random, fraction_digits);
  if (integer_digits + fraction_digits == 0) number.unsigned_part = random_digits(random, 1);
  if (random() % 2 == 0) {
    number.unsigned_part += random() % 2 == 0 ? "e" : "E";
    if (random() % 3 != 0) number.unsigned_part += random() % 2 == 0 ? "-" : "+";
    number.unsigned_part += std::to_string(random() % 45);
  }
  number.text = (number.negative ? "-" : "") + number.unsigned_part;
  // Text after the number, which the conversion must leave alone.
  if (random() % 8 == 0) number.text += random() % 2 == 0 ? "x5" : "-1.5";
  return number;
}

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

bool numbers_agree(int text_count, unsigned seed) {
  std::mt19937 random(seed);
  for (int i = 0; i < text_count; ++i) {
    const NumberText number = random_number(random);
    double value = 0;
    const char* first = number.unsigned_part.data();
    std::from_chars(first, first + number.unsigned_part.size(), value);
    const float expected = static_cast<float>(number.negative ? -value : value);
    const float got = slc_text_to_float(number.text);
    if (bits_of(got) != bits_of(expected)) {
      std::printf("\"%s\": %a, the full conversion gives %a\n", number.text.c_str(), got, expected);
      return false;
    }
  }
  std::printf("the reader's numbers agree with the full conversion on %d texts\n", text_count);
  return true;
}
