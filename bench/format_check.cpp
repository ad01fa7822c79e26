// The long run of the check that format_fixed() writes what printf's "%f"
// writes (the unit tests run a sample of it).  By default it checks every
// float whose bit pattern is a multiple of a small prime, plus every 61st
// float near the ends of the fast integer path; with --all it checks all
// 2^32 bit patterns (minutes).  Either way on all cores.  Exit status 0 when
// all agree, 1 at the first difference.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/fixed_format_agreement.h"

namespace {

// The patterns [first, last) with the given stride, split over the cores.
bool check_range(std::uint64_t first, std::uint64_t last, std::uint64_t stride, std::atomic<std::uint64_t>& checked) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<bool> same{true};
  std::mutex report;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::uint64_t count = 0;
      every_pattern(first + t * stride, last, threads * stride, [&](std::uint32_t bits) {
        std::string difference;
        ++count;
        if (fixed_format_agrees(bits, difference)) return same.load();
        const std::lock_guard<std::mutex> lock(report);
        if (same.exchange(false)) std::printf("%s\n", difference.c_str());
        return false;
      });
      checked += count;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return same;
}

// Strides: primes, so that the samples fall on all low mantissa bits; about
// four million floats for the edges, and as many over all patterns.
constexpr std::uint64_t edge_stride = 61;
constexpr std::uint64_t sample_stride = 1021;

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  std::atomic<std::uint64_t> checked{0};
  const std::uint64_t patterns = std::uint64_t{1} << 32;
  const bool same = all ? check_range(0, patterns, 1, checked)
                        : every_edge_range([&](std::uint64_t first, std::uint64_t last) {
                            return check_range(first, last, edge_stride, checked);
                          }) &&
                              check_range(0, patterns, sample_stride, checked);
  if (!same) return 1;
  std::printf("format_fixed agrees with printf %%f on %llu floats\n", static_cast<unsigned long long>(checked.load()));
  return 0;
}
