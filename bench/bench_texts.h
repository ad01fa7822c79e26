// Key texts shared by the string pool and symbol table benchmarks.
#ifndef ZAVEDO_BENCH_BENCH_TEXTS_H
#define ZAVEDO_BENCH_BENCH_TEXTS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// `count` distinct texts shaped like RenderMan names: three in four short
// enough to be packed into the pool's blocks, one in four longer.  The texts
// of a smaller count are the first texts of a larger one, so a pool filled for
// the sizes in increasing order holds exactly the texts of the current size.
inline std::vector<std::string> bench_texts(std::size_t count, const char* prefix = "") {
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    texts.push_back(std::string(prefix) + (i % 4 == 3 ? "surface_parameter_" + number : "Kd_" + number));
  }
  return texts;
}

// The positions 0 .. count-1 in a fixed shuffled order, so that lookups do not
// walk memory in insertion order.
inline std::vector<std::uint32_t> shuffled_positions(std::size_t count) {
  std::vector<std::uint32_t> positions(count);
  for (std::size_t i = 0; i < count; ++i) positions[i] = static_cast<std::uint32_t>(i);
  std::shuffle(positions.begin(), positions.end(), std::mt19937(42));
  return positions;
}

// Heterogeneous lookup for the standard containers, so that finding a text
// builds no std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The sizes from 1,000 to 100,000 distinct texts, with the bucket counts of
// the declaration dictionary (5003) and the string pool (12289) among them.
inline void bench_sizes(benchmark::internal::Benchmark* b) {
  for (const int size : {1000, 5003, 12289, 30000, 100000}) b->Arg(size);
}

#endif  // ZAVEDO_BENCH_BENCH_TEXTS_H
