/*
 * Checks the 4 by 4 matrix, the 3-vector and the rotation builder, mostly with exact equality, so
 * a change in the order of floating-point steps can fail a case even when the result is just as
 * accurate. Elements are stored row by row, and a flag of 1 or 0 selects between two layouts that
 * are transposes of each other. Where rounding is expected, near compares against an absolute
 * tolerance. The last case compares the inverse with a separate elimination on many matrices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>

#include "common/inverse_agreement.h"
#include "support/support.h"

namespace {

const Matrix4 identity(1.0f);

// Rows (2, 1, 0, 0), (1, 3, 1, 0), (0, 1, 4, 1), (1, 0, 0, 5): determinant 89.
const Matrix4 banded(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 0, 5);

::testing::AssertionResult near(const Matrix4& actual, const Matrix4& expected, float tolerance) {
  for (int k = 0; k < 16; ++k) {
    // Written as a negated <= so that a NaN fails: a NaN compares false with everything, and a
    // plain > would let it pass.
    if (!(std::fabs(actual[k] - expected[k]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "element " << k << " differs\n  actual:   " << actual << "\n  expected: " << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

// A fresh stream each time, so the text has the default format with 6 significant digits.
std::string printed(const Matrix4& m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

TEST(Matrix4, Construction) {
  EXPECT_EQ(identity, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  EXPECT_EQ(Matrix4(-2.5f), Matrix4(-2.5f, 0, 0, 0, 0, -2.5f, 0, 0, 0, 0, -2.5f, 0, 0, 0, 0, -2.5f));
  Matrix4 counting(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(counting[k], k);
    EXPECT_EQ(counting(k / 4, k % 4), k);
  }

  const Matrix3 r{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Vector3 t(10, 11, 12);
  EXPECT_EQ(Matrix4(r), Matrix4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
  // With 1 the vector goes into the last column, elements 3, 7 and 11; with 0 it goes into the
  // last row, elements 12, 13 and 14.
  EXPECT_EQ(Matrix4(r, t, 1), Matrix4(1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 0, 0, 0, 1));
  EXPECT_EQ(Matrix4(r, t, 0), Matrix4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));

  const Matrix3d rd{0.1, 1.0 / 3, 3, 4, 5, 6, 7, 8, 9};
  // 1e-50 is below the smallest float, so it must become 0 when narrowed.
  const Vector3d td{10, 11, 1e-50};
  const Matrix4 from_doubles(rd, td, 1);
  EXPECT_EQ(from_doubles[0], 0.1f);
  EXPECT_EQ(from_doubles[1], 1.0f / 3);
  EXPECT_EQ(from_doubles[11], 0.0f);
  EXPECT_EQ(Matrix4(rd, td, 0)[14], 0.0f);
  EXPECT_EQ(Matrix4(rd, td, 0)[12], 10.0f);
}

TEST(Vector3, ConstructionAndIndex) {
  Vector3 v(2.5f);
  EXPECT_EQ(v, Vector3(2.5f, 2.5f, 2.5f));
  v[1] = -1;
  // Reading through a const reference picks the const index operator; the assignment above used
  // the other one.
  const Vector3& read = v;
  EXPECT_EQ(read[0], 2.5f);
  EXPECT_EQ(read[1], -1.0f);
}

TEST(Matrix4, ElementWiseArithmetic) {
  const Matrix4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Matrix4 b(0.5f);
  EXPECT_EQ(a + b, Matrix4(1.5f, 2, 3, 4, 5, 6.5f, 7, 8, 9, 10, 11.5f, 12, 13, 14, 15, 16.5f));
  EXPECT_EQ(a - b, Matrix4(0.5f, 2, 3, 4, 5, 5.5f, 7, 8, 9, 10, 10.5f, 12, 13, 14, 15, 15.5f));
  EXPECT_EQ(-a, Matrix4(-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16));
  EXPECT_EQ(a + (-a), Matrix4(0.0f));
  EXPECT_EQ(a * 2.0f, a + a);
  EXPECT_EQ(2.0f * a, a + a);

  Matrix4 c = a;
  c += b;
  EXPECT_EQ(c, a + b);
  c -= b;
  // Exact equality holds because these sums and differences are small multiples of 0.5, which a
  // float represents without rounding.
  EXPECT_EQ(c, a);
  const Matrix4& same = c;  // the operand aliases the result
  c -= same;
  EXPECT_EQ(c, Matrix4(0.0f));
}

TEST(Matrix4, Product) {
  const Matrix4 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  const Matrix4 b(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1);
  EXPECT_EQ(a * identity, a);
  EXPECT_EQ(identity * a, a);
  // Row r of a times column c of b: a(r, 0) * b(0, c) + ... + a(r, 3) * b(3, c).
  EXPECT_EQ(a * b, Matrix4(2, 14, 3, 5, 10, 30, 7, 13, 18, 46, 11, 21, 26, 62, 15, 29));
  // The reverse order catches swapped operands. Row 0 of b is (2, 0, 0, 1), so the first element
  // is 2 * 1 + 1 * 13 = 15.
  EXPECT_EQ(b * a, Matrix4(15, 18, 21, 24, 5, 6, 7, 8, 9, 10, 11, 12, 28, 32, 36, 40));

  Matrix4 c = a;
  // The result must not be written into c while its elements are still being read. The first
  // element is 1 + 10 + 27 + 52 = 90.
  c = c * c;  // the destination may be an operand
  EXPECT_EQ(c, Matrix4(90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600));
}

TEST(Matrix4, Transpose) {
  const Matrix4 a(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const Matrix4 expected(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  EXPECT_EQ(a.transposed(), expected);
  EXPECT_EQ(transpose(a), expected);
  EXPECT_EQ(transpose(expected), a);
}

TEST(Matrix4, Inverse) {
  struct Case {
    const char* label;
    Matrix4 matrix;
    Matrix4 inverse;
    float determinant;
  };
  // An exchange of two rows flips the sign of the determinant, hence -1 in the second row. The
  // exact determinant of the ties matrix is -24, but the expected value is about -24.000004: it
  // records the rounding of one order of steps, so another pivot choice may fail here. A singular
  // matrix gives the zero matrix and a determinant of 0, and the caller has to check for that.
  const Case cases[] = {
      {"identity", identity, identity, 1},
      {"rows 0 and 1 swapped", Matrix4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
       Matrix4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
      {"diagonal", Matrix4(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -8),
       Matrix4(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, -0.125f), -32},
      {"translation", Matrix4(1, 0, 0, 3, 0, 1, 0, -4, 0, 0, 1, 0.5f, 0, 0, 0, 1),
       Matrix4(1, 0, 0, -3, 0, 1, 0, 4, 0, 0, 1, -0.5f, 0, 0, 0, 1), 1},
      // Several elements tie for the largest magnitude; the first in row-major
      // order is the pivot.  Worked out step by step in single precision.
      {"ties", Matrix4(-2, 2, 0, 0, 0, -3, -1, -3, 1, 0, 1, 1, 3, 1, 0, -2),
       Matrix4(-0x1.555554p-2f, -0x1.555554p-3f, -0x1.555554p-3f, 0x1.555556p-3f, 0x1.555554p-3f, -0x1.555556p-3f,
               -0x1.555556p-3f, 0x1.555556p-3f, 0x1.7ffffep-1f, 0x1.fffffep-2f, 0x1.7ffffep+0f, 0, -0x1.aaaaaap-2f,
               -0x1.555554p-2f, -0x1.555554p-2f, -0x1.555556p-3f),
       -0x1.800004p+4f},
      {"zero", Matrix4(0.0f), Matrix4(0.0f), 0},
      {"singular", Matrix4(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), Matrix4(0.0f), 0},
  };
  for (const Case& c : cases) {
    // A value that no case expects, so an inverse that leaves the determinant unwritten is caught,
    // also on the singular path.
    float determinant = 12345;
    EXPECT_EQ(c.matrix.inverse(&determinant), c.inverse) << c.label;
    EXPECT_EQ(determinant, c.determinant) << c.label;
  }
}

TEST(Matrix4, InverseOfBandedMatrix) {
  float determinant = 0;
  const Matrix4 inverse = banded.inverse(&determinant);
  EXPECT_FLOAT_EQ(determinant, 89);
  // Both products are checked within a tolerance, since the elements are fractions over 89 and get
  // rounded.
  EXPECT_TRUE(near(banded * inverse, identity, 1e-6f));
  EXPECT_TRUE(near(inverse * banded, identity, 1e-6f));
  EXPECT_EQ(banded.inverse(), inverse);  // no place for the determinant
}

TEST(Vector3, Normalize) {
  EXPECT_EQ(normalize(Vector3(3, 0, 4)), Vector3(0.6f, 0, 0.8f));
  EXPECT_EQ(normalize(Vector3(0, -2, 0)), Vector3(0, -1, 0));
  // A vector this short counts as having no direction and gives zero, not a division by a tiny
  // length. Callers cannot assume that the result has length 1.
  EXPECT_EQ(normalize(Vector3(0, 0, 1e-13f)), Vector3(0.0f));
  EXPECT_EQ(normalize(Vector3(0.0f)), Vector3(0.0f));
}

TEST(Rotation, QuarterTurnTurnsRowVectors) {
  const float quarter = std::numbers::pi_v<float> / 2;
  // The axis has length 5 and must be normalized inside. The float nearest a quarter turn has a
  // cosine of about -4e-8 instead of 0, which is why the next check allows 1e-7.
  const Matrix4 m = rotation(Vector3(0, 0, 5), quarter, 1);
  // (1, 0, 0) times m is row 0 of m.
  EXPECT_TRUE(near(m, Matrix4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 1e-7f)) << m;
  EXPECT_EQ(rotation(Vector3(0, 0, 5), quarter, 0), m.transposed());
}

TEST(Rotation, FlagsDifferByTransposition) {
  const Vector3 axis(1, 2, -3);
  // 5.0 lies beyond half a turn and -2.0 is negative. A matrix times its transpose gives the
  // identity only if its rows are perpendicular and of length 1.
  for (float angle : {0.3f, -2.0f, 5.0f}) {
    const Matrix4 rows = rotation(axis, angle, 1);
    EXPECT_EQ(rotation(axis, angle, 0), rows.transposed()) << angle;
    EXPECT_TRUE(near(rows * rows.transposed(), identity, 1e-6f)) << angle;
  }
  EXPECT_EQ(rotation(axis, 0, 1), identity);
  EXPECT_EQ(rotation(axis, 0, 0), identity);
}

TEST(Rotation, ShortAxisLeavesCosineOnTheDiagonal) {
  // Such an axis normalizes to zero and its terms drop out. The upper 3 by 3 part then scales by
  // cos 1, about 0.54, so the result is neither a rotation nor the identity.
  for (const Vector3& axis : {Vector3(0.0f), Vector3(1e-13f, 0, 0)}) {
    const Matrix4 m = rotation(axis, 1.0f, 1);
    const float c = static_cast<float>(std::cos(1.0));
    EXPECT_EQ(m, Matrix4(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1));
  }
}

// About (0, 0, 1) the rotation holds cos at element 0 and sin at element 1.
// The expected values were worked out by hand from the reduction: whole turns
// counted from the single-precision quotient, subtracted in double precision.
TEST(Rotation, AngleIsReducedByWholeTurns) {
  struct Case {
    float angle;
    float cos_a;
    float sin_a;
  };
  const float pi = std::numbers::pi_v<float>;
  // As a float, 3 * pi is about 2.4e-8 above the true value. Taking off one turn leaves that much
  // over pi, so the sine is about -2.4e-8. The cosines for 1e10 and -1e10 differ in their last
  // digits, so reducing the absolute value and restoring the sign afterwards would fail one of
  // them.
  const Case cases[] = {
      {3 * pi, -1, -0x1.99bc62p-26f},  // reduced to just above pi
      {-3 * pi, -1, 0x1.99bc62p-26f},  // reduced to just below -pi
      {1e10f, 0x1.bf0a3ap-1f, -0x1.f3324ep-2f},
      {-1e10f, 0x1.bf0a26p-1f, 0x1.f33298p-2f},
  };
  for (const Case& c : cases) {
    const Matrix4 m = rotation(Vector3(0, 0, 1), c.angle, 1);
    EXPECT_EQ(m[0], c.cos_a) << c.angle;
    EXPECT_EQ(m[1], c.sin_a) << c.angle;
    EXPECT_EQ(m[4], -c.sin_a) << c.angle;
    EXPECT_EQ(m[10], 1.0f) << c.angle;
  }
}

TEST(Matrix4, StreamOutput) {
  EXPECT_EQ(printed(identity), "[ 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ]");
  // The negative zero keeps its sign in the text, and 123456792 is rounded to six digits.
  EXPECT_EQ(printed(Matrix4(0.5f, -2, 1e-7f, 123456792.0f, 1.0f / 3, 100000, 1e6f, -0.0f, 0, 0, 0, 0, 0, 0, 0, 7)),
            "[ 0.5 -2 1e-07 1.23457e+08 0.333333 100000 1e+06 -0 0 0 0 0 0 0 0 7 ]");

  std::ostringstream out;
  // The precision set by the caller has to reach the elements, so the output operator must not
  // impose one of its own.
  out.precision(2);
  out << "m = " << Matrix4(1.0f / 3) << '!';
  EXPECT_EQ(out.str(), "m = [ 0.33 0 0 0 0 0.33 0 0 0 0 0.33 0 0 0 0 0.33 ]!");
}

TEST(Matrix4, ZeroMatrixIsZero) { EXPECT_EQ(zero_matrix, Matrix4(0.0f)); }

// A sample of the long run in bench/inverse_check.
TEST(Matrix4, InverseIsThePlainElimination) {
  InverseTally tally;
  std::string difference;
  // The call fills tally and difference, so the message holds the text left by the comparison that
  // failed.
  EXPECT_TRUE(inverse_agrees_on_all(1000, 20240605, tally, difference)) << difference;
  EXPECT_GT(tally.singular, 0) << "the sample must reach the singular path";
}

}  // namespace
