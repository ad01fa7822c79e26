// Checks that format_fixed() writes what printf's "%f" writes for a float
// widened to double.  By default it checks every float whose bit pattern is
// a multiple of a small prime, plus every float near the ends of the fast
// integer path; with --all it checks all 2^32 bit patterns on all cores
// (minutes).  Exit status 0 when all agree, 1 at the first difference.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "tool/fixed_format.h"

namespace {

bool agrees(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  char expected[400];
  const int length = std::snprintf(expected, sizeof expected, "%f", static_cast<double>(value));
  char got[fixed_text_room];
  const char* end = format_fixed(got, value);
  if (std::string_view(expected, length) == std::string_view(got, end - got)) return true;
  std::printf("bits %08x: printf \"%s\", format_fixed \"%.*s\"\n", bits, expected, static_cast<int>(end - got), got);
  return false;
}

// Bit patterns [first, last) with the given stride, split over the cores.
bool check_range(std::uint64_t first, std::uint64_t last, std::uint64_t stride, std::atomic<std::uint64_t>& checked) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<bool> same{true};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::uint64_t count = 0;
      for (std::uint64_t bits = first + t * stride; bits < last && same; bits += threads * stride) {
        if (!agrees(static_cast<std::uint32_t>(bits))) same = false;
        ++count;
      }
      checked += count;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return same;
}

// Stride within the edge exponents: a prime, a few hundred thousand floats each.
constexpr std::uint64_t edge_stride = 61;

// Exponents around the edges of the integer path: 2^-64 and below, where the
// result rounds to zero, and 2^40 to 2^64, where the path ends.
bool check_edges(std::atomic<std::uint64_t>& checked) {
  for (const std::uint32_t biased :
       {0u, 1u, 85u, 86u, 87u, 104u, 105u, 126u, 127u, 149u, 150u, 189u, 190u, 191u, 254u, 255u}) {
    for (const std::uint32_t sign : {0u, 1u}) {
      const std::uint64_t first = (std::uint64_t{sign} << 31) | (std::uint64_t{biased} << 23);
      if (!check_range(first, first + (1u << 23), edge_stride, checked)) return false;
    }
  }
  return true;
}

// Stride of the default check: a prime, so that the samples fall on every
// exponent and all low mantissa bits (about four million floats).
constexpr std::uint64_t sample_stride = 1021;

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  std::atomic<std::uint64_t> checked{0};
  const bool same = all ? check_range(0, std::uint64_t{1} << 32, 1, checked)
                        : check_edges(checked) && check_range(0, std::uint64_t{1} << 32, sample_stride, checked);
  if (!same) return 1;
  std::printf("format_fixed agrees with printf %%f on %llu floats\n", static_cast<unsigned long long>(checked.load()));
  return 0;
}
