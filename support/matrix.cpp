#include "support/matrix.h"

#include <emmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>

namespace {

// Turns per radian and radians per turn for reducing rotation angles.
constexpr double turns_per_radian = 0.1591549430918955;
constexpr double radians_per_turn = 6.28318530717958;

constexpr float shortest_normalizable = 1e-12f;

// The angle less whole turns, in double precision, so that large angles keep
// their accuracy in cos and sin.  The turn count comes from a single-precision
// quotient; a negative quotient is rounded towards zero and an exact negative
// whole number counted one turn short, so -2 pi keeps its full turn.
double reduce_angle(float angle) {
  float q = static_cast<float>(angle * turns_per_radian);
  double turns = q >= 0 ? std::floor(q) : std::floor(static_cast<double>(q) + 1);
  return angle - turns * radians_per_turn;
}

// The inversion works on a whole row of four floats at a time, with SSE.
// Every element still sees the plain elimination's operations in the plain
// order (the library is built without fused multiply-add, and a vector
// division, product or difference rounds each lane like the scalar one), so
// the results are bit-identical to it.

// All bits set in lane c when bit c of `marks` is set.
__m128 lanes_of(unsigned marks) {
  const __m128i bits = _mm_setr_epi32(1, 2, 4, 8);
  const __m128i set = _mm_and_si128(_mm_set1_epi32(static_cast<int>(marks)), bits);
  return _mm_castsi128_ps(_mm_cmpeq_epi32(set, bits));
}

// Row-major index of the element of largest magnitude among the rows and
// columns whose bit is set in `unused`; the first in row-major order wins a
// tie, as in a scalar search that takes only a strictly greater magnitude.
// -1 when every candidate is 0.  A NaN is never greater than anything found
// so far, so it is never chosen.
int find_pivot(const float* a, unsigned unused) {
  const __m128 zero = _mm_setzero_ps();
  // Rows and columns are marked alike: row i is unused when lane i of
  // `columns` is set, so the row masks are that lane spread, and no branch
  // depends on the pivots chosen so far.
  const __m128 columns = lanes_of(unused);
  const __m128 rows[4] = {_mm_shuffle_ps(columns, columns, _MM_SHUFFLE(0, 0, 0, 0)),
                          _mm_shuffle_ps(columns, columns, _MM_SHUFFLE(1, 1, 1, 1)),
                          _mm_shuffle_ps(columns, columns, _MM_SHUFFLE(2, 2, 2, 2)),
                          _mm_shuffle_ps(columns, columns, _MM_SHUFFLE(3, 3, 3, 3))};
  __m128 candidates[4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_load_ps(a + 4 * i));
    const __m128 keep = _mm_and_ps(_mm_and_ps(rows[i], columns), _mm_cmpgt_ps(magnitude, zero));
    candidates[i] = _mm_and_ps(magnitude, keep);
  }
  __m128 largest = _mm_max_ps(_mm_max_ps(candidates[0], candidates[1]), _mm_max_ps(candidates[2], candidates[3]));
  largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(2, 3, 0, 1)));
  largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(1, 0, 3, 2)));
  if (_mm_cvtss_f32(largest) == 0) return -1;
  unsigned hits = 0;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i)
    hits |= static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(candidates[i], largest))) << 4 * i;
  return std::countr_zero(hits);
}

// The pivot of the last pass: one row and one column are left unused, and
// the pivot is their common element unless that is 0 (or NaN).  The same
// choice as find_pivot's, without the search.
int last_pivot(const float* a, unsigned unused) {
  const int u = std::countr_zero(unused);
  return std::fabs(a[5 * u]) > 0 ? 5 * u : -1;
}

// Swapping a row with itself changes nothing, so callers need no test.
void swap_rows(float* a, int r1, int r2) {
  const __m128 first = _mm_load_ps(a + 4 * r1);
  _mm_store_ps(a + 4 * r1, _mm_load_ps(a + 4 * r2));
  _mm_store_ps(a + 4 * r2, first);
}

// Lane c of `replacement` where `lane` is set, of `value` elsewhere.
__m128 select(__m128 lane, __m128 replacement, __m128 value) {
  return _mm_or_ps(_mm_and_ps(lane, replacement), _mm_andnot_ps(lane, value));
}

// Scales row `r` so that its pivot becomes 1 and clears column `r` in every
// other row.  The clearing step runs on all four rows and the scaled pivot
// row is stored again afterwards, which costs less than a branch.
void eliminate(float* a, int r) {
  const __m128 lane = lanes_of(1u << r);
  const __m128 p = _mm_set1_ps(a[5 * r]);
  const __m128 pivot_row = _mm_div_ps(select(lane, _mm_set1_ps(1.0f), _mm_load_ps(a + 4 * r)), p);
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) {
    const __m128 d = _mm_set1_ps(a[4 * l + r]);
    const __m128 row = _mm_andnot_ps(lane, _mm_load_ps(a + 4 * l));
    _mm_store_ps(a + 4 * l, _mm_sub_ps(row, _mm_mul_ps(d, pivot_row)));
  }
  _mm_store_ps(a + 4 * r, pivot_row);
}

}  // namespace

Matrix4::Matrix4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8, float e9,
                 float e10, float e11, float e12, float e13, float e14, float e15)
    : elements{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15} {}

Matrix4::Matrix4(const Matrix3& r)
    : elements{r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1} {}

Matrix4::Matrix4(const Matrix3& r, const Vector3& t, int translation_in_column) : Matrix4(r) {
  int step = translation_in_column != 0 ? 4 : 1;
  int first = translation_in_column != 0 ? 3 : 12;
  for (int i = 0; i < 3; ++i) elements[first + step * i] = t[i];
}

Matrix4::Matrix4(const Matrix3d& r, const Vector3d& t, int translation_in_column)
    : Matrix4(Matrix3{{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                       static_cast<float>(r[3]), static_cast<float>(r[4]), static_cast<float>(r[5]),
                       static_cast<float>(r[6]), static_cast<float>(r[7]), static_cast<float>(r[8])}},
              Vector3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])),
              translation_in_column) {}

Matrix4 Matrix4::operator-() const {
  Matrix4 result;
  for (int k = 0; k < 16; ++k) result[k] = -elements[k];
  return result;
}

void Matrix4::operator+=(const Matrix4& b) {
  for (int k = 0; k < 16; ++k) elements[k] = elements[k] + b[k];
}

void Matrix4::operator-=(const Matrix4& b) {
  for (int k = 0; k < 16; ++k) elements[k] = elements[k] - b[k];
}

Matrix4 Matrix4::transposed() const {
  Matrix4 result;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) result(r, c) = (*this)(c, r);
  }
  return result;
}

Matrix4 Matrix4::inverse(float* det) const {
  alignas(16) float a[16];
  std::memcpy(a, elements, sizeof a);
  float determinant = 1;
  unsigned unused = 0xF;  // bit i clear once column i (and so row i) holds a pivot
  int pivot_rows[4];
  int pivot_columns[4];
#pragma GCC unroll 4
  for (int pass = 0; pass < 4; ++pass) {
    const int k = pass < 3 ? find_pivot(a, unused) : last_pivot(a, unused);
    if (k < 0) {
      // Singular: no pivot is left to divide by.
      if (det != nullptr) *det = 0;
      return Matrix4(0.0f);
    }
    const int irow = k / 4;
    const int icol = k % 4;
    pivot_rows[pass] = irow;
    pivot_columns[pass] = icol;
    unused &= ~(1u << icol);
    swap_rows(a, irow, icol);
    // Negated when the rows differ: the sign bit flipped, without a branch.
    determinant = std::bit_cast<float>(std::bit_cast<std::uint32_t>(determinant) ^
                                       static_cast<std::uint32_t>(irow != icol) << 31);
    determinant = determinant * a[5 * icol];
    eliminate(a, icol);
  }
  // The column interchanges, last pair first, as one permutation: column c
  // of the result is column `source[c]` of `a`.
  int source[4] = {0, 1, 2, 3};
  for (int pass = 3; pass >= 0; --pass) std::swap(source[pivot_rows[pass]], source[pivot_columns[pass]]);
  Matrix4 result;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) result(r, c) = a[4 * r + source[c]];
  }
  if (det != nullptr) *det = determinant;
  return result;
}

Matrix4 operator+(const Matrix4& a, const Matrix4& b) {
  Matrix4 result = a;
  result += b;
  return result;
}

Matrix4 operator-(const Matrix4& a, const Matrix4& b) {
  Matrix4 result = a;
  result -= b;
  return result;
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 result;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      result(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
    }
  }
  return result;
}

Matrix4 operator*(const Matrix4& a, float s) {
  Matrix4 result;
  for (int k = 0; k < 16; ++k) result[k] = a[k] * s;
  return result;
}

Matrix4 operator*(float s, const Matrix4& a) { return a * s; }

Matrix4 transpose(const Matrix4& a) { return a.transposed(); }

Vector3 normalize(const Vector3& v) {
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length < shortest_normalizable) return Vector3(0.0f);
  return Vector3(v[0] / length, v[1] / length, v[2] / length);
}

Matrix4 rotation(const Vector3& axis, float angle, int row_vectors) {
  Vector3 n = normalize(axis);
  float x = n[0];
  float y = n[1];
  float z = n[2];
  double reduced = reduce_angle(angle);
  float cos_a = static_cast<float>(std::cos(reduced));
  float sin_a = static_cast<float>(std::sin(reduced));
  float t = 1 - cos_a;
  Matrix4 m(x * x + (1 - x * x) * cos_a, x * y * t + z * sin_a, x * z * t - y * sin_a, 0, x * y * t - z * sin_a,
            y * y + (1 - y * y) * cos_a, y * z * t + x * sin_a, 0, x * z * t + y * sin_a, y * z * t - x * sin_a,
            z * z + (1 - z * z) * cos_a, 0, 0, 0, 0, 1);
  return row_vectors != 0 ? m : m.transposed();
}

std::ostream& operator<<(std::ostream& out, const Matrix4& a) {
  out << "[ ";
  for (int k = 0; k < 16; ++k) {
    if (k > 0) out << ' ';
    out << a[k];
  }
  return out << " ]";
}
