// The check that Matrix4::inverse gives, bit for bit, the inverse and the
// determinant of the plain elimination (common/plain_inverse.h), shared by
// the unit tests (a few thousand matrices) and bench/inverse_check (many
// more).  Singular matrices are counted apart: their result is the
// library's own choice, the zero matrix and determinant 0.
#ifndef ZAVEDO_TESTS_INVERSE_AGREEMENT_H
#define ZAVEDO_TESTS_INVERSE_AGREEMENT_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/plain_inverse.h"
#include "support/support.h"

struct InverseTally {
  long regular = 0;   // matrices with a determinant other than 0
  long singular = 0;  // matrices the elimination found singular
};

// True when Matrix4::inverse, with and without its determinant, agrees in
// every bit with the plain elimination on `m`; otherwise `difference` gets
// the matrix and both results, in hexadecimal floating point.
inline bool inverse_agrees(const Matrix4& m, InverseTally& tally, std::string& difference) {
  const auto bits = [](float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
  };
  float expected_det = 0;
  const Matrix4 expected = plain_inverse(m, expected_det);
  ++(expected_det == 0 ? tally.singular : tally.regular);
  float det = 0;
  const Matrix4 inverse = m.inverse(&det);
  const Matrix4 without_det = m.inverse();
  bool same = bits(det) == bits(expected_det);
  for (int k = 0; k < 16; ++k) {
    same = same && bits(inverse[k]) == bits(expected[k]) && bits(without_det[k]) == bits(inverse[k]);
  }
  if (same) return true;
  std::ostringstream report;
  report << std::hexfloat << "matrix " << m << "\nMatrix4::inverse " << inverse << ", determinant " << det
         << "\nwithout the determinant " << without_det << "\nplain elimination " << expected << ", determinant "
         << expected_det;
  difference = report.str();
  return false;
}

// Hand-picked matrices: the identity, a row swap, ties of equal magnitude in
// several places, negative pivots, wide and tiny scales.
inline std::vector<Matrix4> hand_picked_matrices() {
  return {
      Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      Matrix4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
      Matrix4(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 5),
      Matrix4(1, -1, 1, -1, 1, 1, -1, -1, 1, 1, 1, 1, -1, 1, 1, -1),
      Matrix4(-3, 3, 0, 1, 3, -3, 1, 0, 0, 1, 3, -3, 1, 0, -3, 3),
      Matrix4(0, 0, 0, 2, 0, 0, -2, 0, 0, 2, 0, 0, -2, 0, 0, 0),
      Matrix4(1e30f, 2, 3, 4, 5, 1e-30f, 7, 8, 9, 10, 1e20f, 12, 13, 14, 15, 1e-20f),
      Matrix4(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.3f, 1.7f, 1.9f, 2.3f, 2.9f),
  };
}

// Kinds of random matrix, so that the elimination takes every path.
enum class RandomMatrix {
  uniform,        // entries in [-1, 1]
  small_integer,  // entries -3 to 3: many ties, some singular matrices
  spread,         // magnitudes from 2^-40 to 2^40
  sparse,         // mostly zero: singular in early passes
  rank_deficient  // row 3 is twice row 2
};
inline constexpr RandomMatrix random_matrix_kinds[] = {RandomMatrix::uniform, RandomMatrix::small_integer,
                                                       RandomMatrix::spread, RandomMatrix::sparse,
                                                       RandomMatrix::rank_deficient};

inline Matrix4 random_matrix(std::mt19937& random, RandomMatrix kind) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> small(-3, 3);
  std::uniform_int_distribution<int> exponent(-40, 40);
  Matrix4 m;
  for (int k = 0; k < 16; ++k) {
    switch (kind) {
      case RandomMatrix::uniform:
        m[k] = unit(random);
        break;
      case RandomMatrix::small_integer:
        m[k] = static_cast<float>(small(random));
        break;
      case RandomMatrix::spread:
        m[k] = std::ldexp(unit(random), exponent(random));
        break;
      case RandomMatrix::sparse:
        m[k] = small(random) > 1 ? unit(random) : 0.0f;
        break;
      case RandomMatrix::rank_deficient:
        m[k] = k < 12 ? unit(random) : m[k - 4] * 2;
        break;
    }
  }
  return m;
}

// The hand-picked matrices, then `per_kind` random ones of each kind from
// `seed`; false at the first that does not agree.
inline bool inverse_agrees_on_all(int per_kind, std::uint32_t seed, InverseTally& tally, std::string& difference) {
  for (const Matrix4& m : hand_picked_matrices()) {
    if (!inverse_agrees(m, tally, difference)) return false;
  }
  std::mt19937 random(seed);
  for (const RandomMatrix kind : random_matrix_kinds) {
    for (int i = 0; i < per_kind; ++i) {
      if (!inverse_agrees(random_matrix(random, kind), tally, difference)) return false;
    }
  }
  return true;
}

#endif  // ZAVEDO_TESTS_INVERSE_AGREEMENT_H
