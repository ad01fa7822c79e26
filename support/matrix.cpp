#include "support/matrix.h"

#include <cmath>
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

// Row-major index of the element of largest magnitude among the rows and
// columns that hold no pivot yet (bit i of `unused` set for row and column
// i).  Only a strictly greater magnitude replaces the one found, so the first
// in row-major order wins a tie, and a 0 or a NaN is never chosen.  -1 when
// no candidate is left.
int find_pivot(const float* a, unsigned unused) {
  float largest = 0;
  int found = -1;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const bool candidate = (unused >> i & 1u) != 0 && (unused >> j & 1u) != 0;
      if (candidate && std::fabs(a[4 * i + j]) > largest) {
        largest = std::fabs(a[4 * i + j]);
        found = 4 * i + j;
      }
    }
  }
  return found;
}

void swap_rows(float* a, int r1, int r2) {
  for (int c = 0; c < 4; ++c) std::swap(a[4 * r1 + c], a[4 * r2 + c]);
}

// Scales row `r` so that its pivot becomes 1, the pivot's place taking its
// reciprocal, and clears column `r` in every other row, whose place takes
// the multiple of the pivot row subtracted.
void eliminate(float* a, int r) {
  const float p = a[5 * r];
  a[5 * r] = 1;
  for (int c = 0; c < 4; ++c) a[4 * r + c] = a[4 * r + c] / p;
  for (int l = 0; l < 4; ++l) {
    if (l == r) continue;
    const float d = a[4 * l + r];
    a[4 * l + r] = 0;
    for (int c = 0; c < 4; ++c) a[4 * l + c] = a[4 * l + c] - d * a[4 * r + c];
  }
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
  float a[16];
  std::memcpy(a, elements, sizeof a);
  float determinant = 1;
  unsigned unused = 0xF;  // bit i clear once column i (and so row i) holds a pivot
  int pivot_rows[4];
  int pivot_columns[4];
  for (int pass = 0; pass < 4; ++pass) {
    const int k = find_pivot(a, unused);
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
    // The pivot moves onto the diagonal.
    if (irow != icol) {
      swap_rows(a, irow, icol);
      determinant = -determinant;
    }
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
