// Checks that Matrix4::inverse gives, bit for bit, the inverse and the
// determinant of the plain Gauss-Jordan elimination with full pivoting: the
// strictly greater pivot, the first in row-major order on a tie, each
// operation carried out as written.  Any optimisation of the inversion must
// keep this program passing.  Singular matrices are counted apart: their
// result is the library's own choice, the zero matrix and determinant 0.
//
// Exit status 0 when every matrix agrees, 1 at the first difference.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "common/plain_inverse.h"

namespace {

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void print_matrix(const char* title, const float* e) {
  std::printf("%s:", title);
  for (int k = 0; k < 16; ++k) std::printf("%s%a", k % 4 == 0 ? "\n  " : " ", e[k]);
  std::printf("\n");
}

struct Tally {
  long checked = 0;
  long singular = 0;
};

// Compares the library with the plain elimination on one matrix; false and a
// report on standard output when they differ in any bit.
bool agrees(const float (&m)[16], Tally& tally) {
  const Matrix4 input(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                      m[15]);
  float expected_det = 0;
  const Matrix4 expected = plain_inverse(input, expected_det);
  ++(expected_det == 0 ? tally.singular : tally.checked);
  float det = 0;
  const Matrix4 inverse = input.inverse(&det);
  const Matrix4 without_det = input.inverse();
  bool same = bits_of(det) == bits_of(expected_det);
  float got[16], plain[16];
  for (int k = 0; k < 16; ++k) {
    got[k] = inverse[k];
    plain[k] = expected[k];
    same = same && bits_of(inverse[k]) == bits_of(expected[k]) && bits_of(without_det[k]) == bits_of(inverse[k]);
  }
  if (same) return true;
  print_matrix("matrix", m);
  print_matrix("Matrix4::inverse", got);
  print_matrix("plain elimination", plain);
  std::printf("determinant %a, plain elimination %a\n", det, expected_det);
  return false;
}

// Hand-picked matrices: the identity, a row swap, ties of equal magnitude in
// several places, negative pivots, wide and tiny scales.
std::vector<std::vector<float>> fixed_cases() {
  return {
      {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      {2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 5},
      {1, -1, 1, -1, 1, 1, -1, -1, 1, 1, 1, 1, -1, 1, 1, -1},
      {-3, 3, 0, 1, 3, -3, 1, 0, 0, 1, 3, -3, 1, 0, -3, 3},
      {0, 0, 0, 2, 0, 0, -2, 0, 0, 2, 0, 0, -2, 0, 0, 0},
      {1e30f, 2, 3, 4, 5, 1e-30f, 7, 8, 9, 10, 1e20f, 12, 13, 14, 15, 1e-20f},
      {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.3f, 1.7f, 1.9f, 2.3f, 2.9f},
  };
}

// Random matrices of several kinds: uniform entries, small integers (many
// ties), entries of widely spread magnitude, and sparse ones.
void fill_random(std::mt19937& random, int kind, float (&m)[16]) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> small(-3, 3);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (float& e : m) {
    switch (kind) {
      case 0:
        e = unit(random);
        break;
      case 1:
        e = static_cast<float>(small(random));
        break;
      case 2:
        e = std::ldexp(unit(random), exponent(random));
        break;
      default:
        e = small(random) > 0 ? unit(random) : 0.0f;
        break;
    }
  }
}

// Random matrices per kind: enough to reach every pivot order many times.
constexpr int random_per_kind = 50000;

}  // namespace

int main() {
  Tally tally;
  for (const std::vector<float>& values : fixed_cases()) {
    float m[16];
    std::memcpy(m, values.data(), sizeof m);
    if (!agrees(m, tally)) return 1;
  }
  std::mt19937 random(2024);
  for (int kind = 0; kind < 4; ++kind) {
    for (int i = 0; i < random_per_kind; ++i) {
      float m[16];
      fill_random(random, kind, m);
      if (!agrees(m, tally)) return 1;
    }
  }
  std::printf("Matrix4::inverse is bit-identical to the plain elimination on %ld matrices and on %ld singular ones\n",
              tally.checked, tally.singular);
  return 0;
}
