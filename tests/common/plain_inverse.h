// The matrix inversion written out plainly, as a reference that faster
// versions of Matrix4::inverse must match bit for bit.  Used by the unit
// tests, the fuzz target and the benchmark check.
#ifndef ZAVEDO_TESTS_PLAIN_INVERSE_H
#define ZAVEDO_TESTS_PLAIN_INVERSE_H

#include <cmath>
#include <utility>

#include "support/support.h"

// The elimination written out plainly, one element at a time: the pivot of
// strictly greater magnitude, the first in row-major order on a tie.  When a
// pass finds no pivot the result is the zero matrix and determinant 0, the
// library's answer for a singular matrix.
inline Matrix4 plain_inverse(const Matrix4& m, float& det) {
  float a[4][4];
  for (int k = 0; k < 16; ++k) a[k / 4][k % 4] = m[k];
  det = 1;
  bool marked[4] = {};
  int rows[4];
  int columns[4];
  for (int pass = 0; pass < 4; ++pass) {
    float largest = 0;
    int irow = -1;
    int icol = -1;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        if (!marked[i] && !marked[j] && std::fabs(a[i][j]) > largest) {
          largest = std::fabs(a[i][j]);
          irow = i;
          icol = j;
        }
      }
    }
    if (irow < 0) {
      det = 0;
      return Matrix4(0.0f);
    }
    rows[pass] = irow;
    columns[pass] = icol;
    marked[icol] = true;
    if (irow != icol) {
      std::swap(a[irow], a[icol]);
      det = -det;
    }
    const float p = a[icol][icol];
    det = det * p;
    a[icol][icol] = 1;
    for (float& e : a[icol]) e = e / p;
    for (int l = 0; l < 4; ++l) {
      if (l == icol) continue;
      const float d = a[l][icol];
      a[l][icol] = 0;
      for (int c = 0; c < 4; ++c) a[l][c] = a[l][c] - d * a[icol][c];
    }
  }
  for (int pass = 3; pass >= 0; --pass) {
    for (auto& row : a) std::swap(row[rows[pass]], row[columns[pass]]);
  }
  Matrix4 result;
  for (int k = 0; k < 16; ++k) result[k] = a[k / 4][k % 4];
  return result;
}

#endif  // ZAVEDO_TESTS_PLAIN_INVERSE_H
