/*
 * Single-precision 4x4 matrices and 3-vectors: plain values, no heap, no
 * virtual functions.
 *
 * A Matrix4 is row-major: element k is in row k / 4 and column k % 4.  Every
 * operation that gives a new value computes it into a temporary first, so the
 * destination may be one of the operands.  Results are bit-for-bit
 * reproducible: each operation is carried out in the order written, with no
 * fused multiply-add.
 *
 * Matrix3, Matrix3d and Vector3d only carry values into the Matrix4
 * constructors; fill them by aggregate initialisation.
 */
#ifndef SUPPORT_MATRIX_H
#define SUPPORT_MATRIX_H

#include <iosfwd>

/// A 3-vector; elements are undefined when built without arguments.
class Vector3 {
 public:
  Vector3() = default;
  explicit Vector3(float v) : elements{v, v, v} {}
  Vector3(float x, float y, float z) : elements{x, y, z} {}

  float& operator[](int i) { return elements[i]; }
  float operator[](int i) const { return elements[i]; }
  bool operator==(const Vector3&) const = default;

 private:
  float elements[3];
};

/// A 3x3 matrix, row-major (index 3 * row + column).
struct Matrix3 {
  float elements[9];
  float operator[](int i) const { return elements[i]; }
};

/// A 3x3 matrix of doubles, row-major (index 3 * row + column).
struct Matrix3d {
  double elements[9];
  double operator[](int i) const { return elements[i]; }
};

/// A 3-vector of doubles.
struct Vector3d {
  double elements[3];
  double operator[](int i) const { return elements[i]; }
};

/// A 4x4 matrix; elements are undefined when built without arguments.
class Matrix4 {
 public:
  Matrix4() = default;
  /// d on the diagonal, 0 elsewhere: Matrix4(1.0f) is the identity.
  constexpr explicit Matrix4(float d) : elements{d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, d} {}
  /// The values as elements 0 to 15, row by row.
  Matrix4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8, float e9, float e10,
          float e11, float e12, float e13, float e14, float e15);
  /// r in the upper left 3x3 part, 1 at element 15, 0 elsewhere.
  explicit Matrix4(const Matrix3& r);
  /// r as above with translation t: in the last column (elements 3, 7, 11)
  /// when translation_in_column is non-zero, else in the last row (12, 13, 14).
  Matrix4(const Matrix3& r, const Vector3& t, int translation_in_column);
  /// The same from doubles, each rounded to single precision.
  Matrix4(const Matrix3d& r, const Vector3d& t, int translation_in_column);

  float& operator[](int k) { return elements[k]; }
  float operator[](int k) const { return elements[k]; }
  float& operator()(int row, int column) { return elements[4 * row + column]; }
  float operator()(int row, int column) const { return elements[4 * row + column]; }
  bool operator==(const Matrix4&) const = default;

  Matrix4 operator-() const;
  void operator+=(const Matrix4& b);
  void operator-=(const Matrix4& b);

  Matrix4 transposed() const;
  /// Gauss-Jordan inverse with full pivoting; stores the determinant in *det
  /// when det is given.  A singular matrix gives the zero matrix and 0.
  Matrix4 inverse(float* det = nullptr) const;

 private:
  float elements[16];
};

Matrix4 operator+(const Matrix4& a, const Matrix4& b);
Matrix4 operator-(const Matrix4& a, const Matrix4& b);
/// The matrix product: element (r, c) sums a(r, k) * b(k, c) for k = 0 to 3.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Matrix4 operator*(const Matrix4& a, float s);
Matrix4 operator*(float s, const Matrix4& a);
Matrix4 transpose(const Matrix4& a);

/// Rotation by `angle` radians about `axis`.  With row_vectors non-zero the
/// matrix turns row vectors multiplied from the left, else it is transposed
/// for column vectors.  An axis shorter than 1e-12 gives cos(angle) on the
/// diagonal of the 3x3 part.
Matrix4 rotation(const Vector3& axis, float angle, int row_vectors);
/// v scaled to length 1, or the zero vector when v is shorter than 1e-12.
Vector3 normalize(const Vector3& v);

/// Writes "[ e0 e1 ... e15 ]" with the stream's float formatting, no line feed.
std::ostream& operator<<(std::ostream& out, const Matrix4& a);

/// All zeros, set before any dynamic initialisation runs.
extern Matrix4 zero_matrix;

#endif
