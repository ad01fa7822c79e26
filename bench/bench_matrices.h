// Well-conditioned 4x4 matrices shared by the inversion benchmarks.
#ifndef ZAVEDO_BENCH_BENCH_MATRICES_H
#define ZAVEDO_BENCH_BENCH_MATRICES_H

#include <array>
#include <random>
#include <vector>

// Enough matrices to defeat branch prediction of the pivot order, few enough
// to stay in the L1 cache (256 x 64 bytes).
constexpr std::size_t bench_matrix_count = 256;

// Row-major element arrays: random entries in [-1, 1] with a random diagonal
// boost, so that pivots come from all over the matrix and none is singular.
inline std::vector<std::array<float, 16>> bench_matrices() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
  std::vector<std::array<float, 16>> matrices(bench_matrix_count);
  for (std::array<float, 16>& m : matrices) {
    for (float& e : m) e = entry(random);
    for (int d = 0; d < 4; ++d) m[5 * d] += 2.0f * entry(random);
  }
  return matrices;
}

#endif  // ZAVEDO_BENCH_BENCH_MATRICES_H
