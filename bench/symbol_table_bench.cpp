// SymbolTable::find against std::unordered_map, for hits and for misses, in a
// table of the declaration dictionary's size (5003 buckets).  Hits are asked
// with a copy of the key at another address, so every hit compares texts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "bench/bench_texts.h"
#include "support/support.h"

namespace {

// Bucket count of the declaration dictionary.
constexpr std::uint32_t table_buckets = 5003;

using TextMap = std::unordered_map<std::string, Symbol*, TextHash, std::equal_to<>>;

// The texts that the lookups give: copies of the keys, or texts that are absent.
std::vector<std::string> probes(std::size_t count, bool hits) { return bench_texts(count, hits ? "" : "absent_"); }

void symbol_table_find(benchmark::State& state, bool hits) {
  const std::vector<std::string> keys = bench_texts(state.range(0));
  const std::vector<std::string> asked = probes(keys.size(), hits);
  const std::vector<std::uint32_t> order = shuffled_positions(keys.size());
  SymbolTable table(table_buckets);
  for (const std::string& key : keys) table.insert(new Symbol(key.c_str()), 0);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.find(asked[order[next]].c_str()));
    if (++next == order.size()) next = 0;
  }
}

void unordered_map_find(benchmark::State& state, bool hits) {
  const std::vector<std::string> keys = bench_texts(state.range(0));
  const std::vector<std::string> asked = probes(keys.size(), hits);
  const std::vector<std::uint32_t> order = shuffled_positions(keys.size());
  std::vector<std::unique_ptr<Symbol>> entries;
  TextMap map;
  for (const std::string& key : keys) {
    entries.push_back(std::make_unique<Symbol>(key.c_str()));
    map.emplace(key, entries.back().get());
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const auto place = map.find(std::string_view(asked[order[next]].c_str()));
    benchmark::DoNotOptimize(place == map.end() ? nullptr : place->second);
    if (++next == order.size()) next = 0;
  }
}

void BM_SymbolTableFindHit(benchmark::State& state) { symbol_table_find(state, true); }
void BM_UnorderedMapFindHit(benchmark::State& state) { unordered_map_find(state, true); }
void BM_SymbolTableFindMiss(benchmark::State& state) { symbol_table_find(state, false); }
void BM_UnorderedMapFindMiss(benchmark::State& state) { unordered_map_find(state, false); }

BENCHMARK(BM_SymbolTableFindHit)->Apply(bench_sizes);
BENCHMARK(BM_UnorderedMapFindHit)->Apply(bench_sizes);
BENCHMARK(BM_SymbolTableFindMiss)->Apply(bench_sizes);
BENCHMARK(BM_UnorderedMapFindMiss)->Apply(bench_sizes);

}  // namespace
