// intern_string against the usual standard-library pool, an
// std::unordered_set<std::string> that is searched and, on a miss, filled.
// Both hold the same distinct texts and are asked for them in shuffled order,
// each text given as a copy at another address than the pooled one.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>

#include "bench/bench_texts.h"
#include "support/support.h"

namespace {

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

const char* intern_std(TextSet& set, const char* text) {
  const std::string_view key(text);
  auto place = set.find(key);
  if (place == set.end()) place = set.emplace(key).first;
  return place->c_str();
}

void BM_InternString(benchmark::State& state) {
  const std::vector<std::string> texts = bench_texts(state.range(0));
  const std::vector<std::uint32_t> order = shuffled_positions(texts.size());
  for (const std::string& text : texts) intern_string(text.c_str());
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(intern_string(texts[order[next]].c_str()));
    if (++next == order.size()) next = 0;
  }
}

void BM_UnorderedSetIntern(benchmark::State& state) {
  const std::vector<std::string> texts = bench_texts(state.range(0));
  const std::vector<std::uint32_t> order = shuffled_positions(texts.size());
  TextSet set;
  for (const std::string& text : texts) intern_std(set, text.c_str());
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(intern_std(set, texts[order[next]].c_str()));
    if (++next == order.size()) next = 0;
  }
}

// In increasing sizes, so that the pool holds exactly the texts of each size.
BENCHMARK(BM_InternString)->Apply(bench_sizes);
BENCHMARK(BM_UnorderedSetIntern)->Apply(bench_sizes);

}  // namespace
