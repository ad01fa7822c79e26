// Inverts arbitrary 4x4 single-precision matrices with Matrix4::inverse.
//
// The input's first byte chooses how the rest becomes sixteen elements: raw
// floats (any bit pattern: infinities, NaNs, subnormals), or small fractions
// k / 16, which make well-conditioned matrices common.  Checked for every
// matrix: no fault; the inverse does not depend on whether the determinant is
// asked for; inverse and determinant are bit for bit those of Gauss-Jordan
// elimination with full pivoting carried out step by step as defined (the
// strictly greater pivot, first in row-major order; a matrix without a pivot
// gives the zero matrix and 0).  Checked for well-conditioned matrices: the
// product with the inverse is the identity, and the determinant is that of a
// cofactor expansion, both within a tolerance proportional to the condition
// number.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/plain_inverse.h"
#include "fuzz_common.h"

namespace {

// Matrices up to this condition number count as well-conditioned.
constexpr long double well_conditioned = 1e3L;
// Element magnitudes within which no intermediate result of the inversion
// comes near the limits of single precision, for well-conditioned matrices.
constexpr float smallest_scale = 0x1p-16f, largest_scale = 0x1p16f;
// Unit roundoff of single precision, and the error growth allowed for the 4x4
// elimination: measured worst cases, over millions of random matrices, stay
// below 2.
constexpr long double unit_roundoff = 0x1p-24L;
constexpr long double error_growth = 16;

struct Elements {
  float e[16];
  float& operator()(int r, int c) { return e[4 * r + c]; }
};

bool same_bits(float x, float y) { return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0; }

using Wide = long double[4][4];

long double cofactor_determinant(const Elements& m) {
  auto at = [&m](int r, int c) { return static_cast<long double>(m.e[4 * r + c]); };
  auto minor3 = [&](int skip) {
    int cols[3], n = 0;
    for (int c = 0; c < 4; ++c) {
      if (c != skip) cols[n++] = c;
    }
    return at(1, cols[0]) * (at(2, cols[1]) * at(3, cols[2]) - at(2, cols[2]) * at(3, cols[1])) -
           at(1, cols[1]) * (at(2, cols[0]) * at(3, cols[2]) - at(2, cols[2]) * at(3, cols[0])) +
           at(1, cols[2]) * (at(2, cols[0]) * at(3, cols[1]) - at(2, cols[1]) * at(3, cols[0]));
  };
  long double det = 0;
  for (int c = 0; c < 4; ++c) det += (c % 2 == 0 ? 1 : -1) * at(0, c) * minor3(c);
  return det;
}

long double row_sum_norm(const Wide& a) {
  long double norm = 0;
  for (int r = 0; r < 4; ++r) {
    long double sum = 0;
    for (int c = 0; c < 4; ++c) sum += std::fabs(a[r][c]);
    norm = std::fmax(norm, sum);
  }
  return norm;
}

// The condition number in the row-sum norm, from an extended-precision
// inverse; infinite for a singular matrix.
long double condition_number(const Elements& m) {
  Wide a, inv;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m.e[4 * r + c];
      inv[r][c] = r == c;
    }
  }
  const long double norm = row_sum_norm(a);
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    if (a[pivot][c] == 0) return INFINITY;
    std::swap(a[pivot], a[c]);
    std::swap(inv[pivot], inv[c]);
    const long double p = a[c][c];
    for (int k = 0; k < 4; ++k) {
      a[c][k] /= p;
      inv[c][k] /= p;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const long double d = a[r][c];
      for (int k = 0; k < 4; ++k) {
        a[r][k] -= d * a[c][k];
        inv[r][k] -= d * inv[c][k];
      }
    }
  }
  return norm * row_sum_norm(inv);
}

bool in_safe_range(const Elements& m) {
  float largest = 0;
  for (float x : m.e) {
    if (!std::isfinite(x)) return false;
    largest = std::fmax(largest, std::fabs(x));
  }
  return largest >= smallest_scale && largest <= largest_scale;
}

void check_well_conditioned(const Matrix4& m, const Matrix4& inverse, float det, long double cond) {
  const long double tolerance = error_growth * unit_roundoff * cond;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      long double product = 0;
      for (int k = 0; k < 4; ++k) product += static_cast<long double>(m(r, k)) * inverse(k, c);
      FUZZ_CHECK(std::fabs(product - (r == c ? 1 : 0)) <= tolerance);
    }
  }
  Elements elements;
  for (int k = 0; k < 16; ++k) elements.e[k] = m[k];
  const long double expected = cofactor_determinant(elements);
  FUZZ_CHECK(std::fabs(det - expected) <= tolerance * std::fabs(expected));
}

Elements decode(const uint8_t* data, size_t size) {
  Elements m{};
  if (size == 0) return m;
  const bool raw = data[0] % 2 == 0;
  ++data;
  --size;
  for (int k = 0; k < 16; ++k) {
    if (raw && size >= sizeof(float) * (k + 1)) {
      std::memcpy(&m.e[k], data + sizeof(float) * k, sizeof(float));
    } else if (!raw && size > static_cast<size_t>(k)) {
      m.e[k] = static_cast<int8_t>(data[k]) / 16.0f;
    }
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Elements elements = decode(data, size);
  const Matrix4 m(elements.e[0], elements.e[1], elements.e[2], elements.e[3], elements.e[4], elements.e[5],
                  elements.e[6], elements.e[7], elements.e[8], elements.e[9], elements.e[10], elements.e[11],
                  elements.e[12], elements.e[13], elements.e[14], elements.e[15]);
  float det = NAN;
  const Matrix4 inverse = m.inverse(&det);
  const Matrix4 without_det = m.inverse();
  float reference_det;
  const Matrix4 reference = plain_inverse(m, reference_det);
  FUZZ_CHECK(same_bits(det, reference_det));
  for (int k = 0; k < 16; ++k) {
    FUZZ_CHECK(same_bits(inverse[k], reference[k]));
    FUZZ_CHECK(same_bits(without_det[k], inverse[k]));
  }
  if (in_safe_range(elements)) {
    const long double cond = condition_number(elements);
    if (cond <= well_conditioned) check_well_conditioned(m, inverse, det, cond);
  }
  return 0;
}
