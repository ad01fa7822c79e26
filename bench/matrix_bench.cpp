// Matrix4::inverse, with and without the determinant, over a set of
// well-conditioned matrices.
#include <benchmark/benchmark.h>

#include "bench/bench_matrices.h"
#include "support/support.h"

namespace {

// Both benchmarks call this before their timed loop. The generator behind bench_matrices() has a
// fixed seed, so they time the same 256 matrices.
std::vector<Matrix4> support_matrices() {
  std::vector<Matrix4> result;
  for (const std::array<float, 16>& e : bench_matrices()) {
    result.emplace_back(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12], e[13], e[14],
                        e[15]);
  }
  return result;
}

void BM_Matrix4Inverse(benchmark::State& state) {
  const std::vector<Matrix4> matrices = support_matrices();
  std::size_t next = 0;
  for (auto _ : state) {
    Matrix4 inverse = matrices[next].inverse();
    // Nothing else reads the result, so without this the compiler could drop the inversion.
    benchmark::DoNotOptimize(inverse);
    // Wraps from 255 to 0, keeping the index in range for any iteration count.
    if (++next == matrices.size()) next = 0;
  }
}

void BM_Matrix4InverseWithDeterminant(benchmark::State& state) {
  const std::vector<Matrix4> matrices = support_matrices();
  std::size_t next = 0;
  for (auto _ : state) {
    float det;
    // Only the determinant request differs from BM_Matrix4Inverse, so comparing the two times
    // shows its cost.
    Matrix4 inverse = matrices[next].inverse(&det);
    benchmark::DoNotOptimize(inverse);
    benchmark::DoNotOptimize(det);
    if (++next == matrices.size()) next = 0;
  }
}

BENCHMARK(BM_Matrix4Inverse);
BENCHMARK(BM_Matrix4InverseWithDeterminant);

}  // namespace
