// Eigen's Matrix4f::inverse on the same matrices as BM_Matrix4Inverse: the
// reference for a fast 4x4 inversion.  Eigen inverts by cofactors, not by
// pivoting, so its results differ in the last bits; only the time compares.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include "bench/bench_matrices.h"

namespace {

using RowMajor4f = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

void BM_EigenMatrix4fInverse(benchmark::State& state) {
  std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> matrices;
  for (const std::array<float, 16>& e : bench_matrices()) matrices.push_back(Eigen::Map<const RowMajor4f>(e.data()));
  std::size_t next = 0;
  for (auto _ : state) {
    Eigen::Matrix4f inverse = matrices[next].inverse();
    benchmark::DoNotOptimize(inverse);
    if (++next == matrices.size()) next = 0;
  }
}

void BM_EigenMatrix4fInverseWithDeterminant(benchmark::State& state) {
  std::vector<Eigen::Matrix4f, Eigen::aligned_allocator<Eigen::Matrix4f>> matrices;
  for (const std::array<float, 16>& e : bench_matrices()) matrices.push_back(Eigen::Map<const RowMajor4f>(e.data()));
  std::size_t next = 0;
  for (auto _ : state) {
    Eigen::Matrix4f inverse;
    float det;
    bool invertible;
    matrices[next].computeInverseAndDetWithCheck(inverse, det, invertible);
    benchmark::DoNotOptimize(inverse);
    benchmark::DoNotOptimize(det);
    if (++next == matrices.size()) next = 0;
  }
}

BENCHMARK(BM_EigenMatrix4fInverse);
BENCHMARK(BM_EigenMatrix4fInverseWithDeterminant);

}  // namespace
