// Drives a SymbolTable with an arbitrary sequence of operations and checks it
// after every step against a plain model of the table's rules.
//
// The model keeps every entry the input made, with its key, scope, level and
// the order of its last insertion; a chain is then the linked entries of one
// bucket, newest first.  After each operation the chains are walked and
// compared entry by entry, with every field and counter of the table.  Keys
// come from a small set (with two texts of equal hash, "ab" and "bR") or from
// the input, each either shared or copied, so that matching by pointer and by
// text both count.  Entries that pop_scope hands back, and refused ones, stay
// the input's and may be inserted again.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "support/symbol_table.h"

namespace {

// "ab" and "bR" hash alike (97 * 16 + 98 = 98 * 16 + 82): equal hashes of
// different texts must not match.  "specularcolor" is long enough to fold.
constexpr const char* known_keys[] = {"", "a", "ab", "bR", "Kd", "Ka", "specularcolor", "x"};

// The ELF hash, written from its definition.
std::uint32_t model_hash(const char* text) {
  std::uint32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    h = h * 16 + *p;
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h = h ^ g ^ (g >> 24);
  }
  return h;
}

enum class Owner { caller, table, destroyed };

struct ModelEntry {
  Symbol* symbol;  // the real entry
  Owner owner;
  std::int32_t scope = 0;
  std::int32_t level = 0;
  std::uint64_t order = 0;  // when it was last linked; chains are newest first
};

// The table as its rules say it must be.
struct Model {
  // A table asked for 0 buckets has 1.
  explicit Model(std::uint32_t buckets) : bucket_count(buckets == 0 ? 1 : buckets) {}

  std::uint32_t bucket_count;
  std::int32_t level = 0, current_scope = 0, next_scope = 1, scope_depth = 0;
  std::vector<std::int32_t> scope_stack{0};  // slots 0..scope_depth
  std::int32_t lookups = 0, found = 0, misses = 0, chain_steps = 0, added = 0, buckets_used = 0;
  std::deque<ModelEntry> entries;
  std::uint64_t clock = 0;

  std::uint32_t bucket_of(const Symbol* s) const { return model_hash(s->key) % bucket_count; }

  // The linked entries of bucket `b`, newest first.
  std::vector<ModelEntry*> chain(std::uint32_t b) {
    std::vector<ModelEntry*> result;
    for (ModelEntry& e : entries) {
      if (e.owner == Owner::table && bucket_of(e.symbol) == b) result.push_back(&e);
    }
    std::sort(result.begin(), result.end(), [](auto* x, auto* y) { return x->order > y->order; });
    return result;
  }

  bool is_open(std::int32_t scope, std::int32_t innermost) const {
    if (scope_depth < 0) return false;
    if (scope == innermost) return true;
    return std::find(scope_stack.begin(), scope_stack.begin() + scope_depth + 1, scope) !=
           scope_stack.begin() + scope_depth + 1;
  }

  static bool same_key(const Symbol* s, std::uint32_t hash, const char* key) {
    return model_hash(s->key) == hash && (s->key == key || std::strcmp(s->key, key) == 0);
  }

  int insert(ModelEntry& e, bool allow_duplicate) {
    const std::vector<ModelEntry*> linked = chain(bucket_of(e.symbol));
    bool namesake = false;
    for (const ModelEntry* other : linked)
      namesake = namesake || same_key(other->symbol, model_hash(e.symbol->key), e.symbol->key);
    if (namesake && !allow_duplicate) return 1;
    if (linked.empty()) ++buckets_used;
    ++added;
    e.owner = Owner::table;
    e.scope = current_scope;
    e.level = level;
    e.order = ++clock;
    return namesake ? 1 : 0;
  }

  Symbol* find(const char* key) {
    const std::uint32_t h = model_hash(key);
    ++lookups;
    for (const ModelEntry* e : chain(h % bucket_count)) {
      if (same_key(e->symbol, h, key) && is_open(e->scope, current_scope)) {
        ++found;
        return e->symbol;
      }
      ++chain_steps;
    }
    ++misses;
    return nullptr;
  }

  Symbol* find_next(const ModelEntry& from) {
    if (from.owner != Owner::table) return nullptr;
    for (const ModelEntry* e : chain(bucket_of(from.symbol))) {
      if (e->order < from.order && std::strcmp(e->symbol->key, from.symbol->key) == 0 &&
          is_open(e->scope, from.scope)) {
        return e->symbol;
      }
    }
    return nullptr;
  }

  // There is no level below the lowest one: the table stays at it.
  void remove_level(std::int32_t removed) {
    for (ModelEntry& e : entries) {
      if (e.owner == Owner::table && e.level == removed) e.owner = Owner::destroyed;
    }
    level = removed != INT32_MIN ? removed - 1 : removed;
  }

  void push_scope() {
    if (scope_depth + 1 >= SymbolTable::scope_stack_slots) return;
    ++scope_depth;
    scope_stack.resize(scope_depth + 1);
    scope_stack[scope_depth] = current_scope;
    current_scope = next_scope++;
  }

  int pop_scope(bool remove_entries) {
    if (scope_depth < 0) return scope_depth;
    const std::int32_t saved = scope_stack[scope_depth];
    if (remove_entries) {
      for (ModelEntry& e : entries) {
        if (e.owner == Owner::table && e.scope == current_scope) e.owner = Owner::caller;
      }
    }
    current_scope = saved;
    --scope_depth;
    return scope_depth;
  }

  // Every linked entry in for_each order: bucket by bucket, newest first.
  std::vector<Symbol*> visiting_order() {
    std::vector<Symbol*> order;
    for (std::uint32_t b = 0; b < bucket_count; ++b) {
      for (const ModelEntry* e : chain(b)) order.push_back(e->symbol);
    }
    return order;
  }
};

void check_same(const SymbolTable& table, Model& model) {
  FUZZ_CHECK(table.bucket_count == model.bucket_count);
  FUZZ_CHECK(table.level == model.level);
  FUZZ_CHECK(table.current_scope == model.current_scope);
  FUZZ_CHECK(table.next_scope == model.next_scope);
  FUZZ_CHECK(table.scope_depth == model.scope_depth);
  for (std::int32_t slot = 0; slot <= table.scope_depth; ++slot) {
    FUZZ_CHECK(table.scope_stack[slot] == model.scope_stack[slot]);
  }
  FUZZ_CHECK(table.lookups == model.lookups);
  FUZZ_CHECK(table.found == model.found);
  FUZZ_CHECK(table.misses == model.misses);
  FUZZ_CHECK(table.chain_steps == model.chain_steps);
  FUZZ_CHECK(table.added == model.added);
  FUZZ_CHECK(table.buckets_used == model.buckets_used);
  for (std::uint32_t b = 0; b < table.bucket_count; ++b) {
    const Symbol* s = table.chain_heads[b];
    for (const ModelEntry* e : model.chain(b)) {
      FUZZ_CHECK(s == e->symbol);
      FUZZ_CHECK(s->hash == model_hash(s->key));
      FUZZ_CHECK(s->scope == e->scope && s->level == e->level);
      s = s->link;
    }
    FUZZ_CHECK(s == nullptr);
  }
  for (const ModelEntry& e : model.entries) {
    if (e.owner == Owner::caller) FUZZ_CHECK(e.symbol->link == nullptr);
  }
}

std::vector<Symbol*> visited;

void record_visit(Symbol* s) { visited.push_back(s); }

std::string statistics_text(const SymbolTable& table) {
  char* text = nullptr;
  size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  FUZZ_CHECK(out != nullptr);
  table.print_statistics(out);
  std::fclose(out);
  std::string result(text, length);
  std::free(text);
  return result;
}

std::string model_statistics(const Model& m) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "Symbol table statistics:\n"
                "  %d entries added to table in %d distinct buckets\n"
                "  %g%% of buckets used, avg. %g entries per bucket.\n"
                "  %d total lookups, %d found, %d misses.\n"
                "  %d extra chain walking steps (%g probes per lookup)\n",
                m.added, m.buckets_used, m.buckets_used * 100.0 / m.bucket_count,
                static_cast<double>(m.added) / m.buckets_used, m.lookups, m.found, m.misses, m.chain_steps,
                static_cast<double>(m.chain_steps) / m.lookups + 1);
  return text;
}

// One input's run: the table, its model, and the key texts the entries point at.
class Run {
 public:
  explicit Run(FuzzedDataProvider& input)
      : input_(input),
        buckets_(input.ConsumeIntegralInRange<std::uint32_t>(0, 17)),
        table_(std::make_unique<SymbolTable>(buckets_)),
        model_(buckets_) {
    for (const char* key : known_keys) FUZZ_CHECK(hash_name(key) == model_hash(key));
    FUZZ_CHECK(hash_name(nullptr) == 0);
    FUZZ_CHECK(hash_name("abc") == 26499u && hash_name("specularcolor") == 48500530u);
  }

  ~Run() {
    table_.reset();  // destroys the linked entries
    for (const ModelEntry& e : model_.entries) {
      if (e.owner == Owner::caller) delete e.symbol;
    }
  }

  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void step() {
    switch (input_.ConsumeIntegralInRange(0, 10)) {
      case 0:
      case 1:
        insert();
        break;
      case 2: {
        const char* key = key_text();
        FUZZ_CHECK(table_->find(key) == model_.find(key));
        break;
      }
      case 3:
        find_next();
        break;
      case 4: {
        const std::int32_t level = input_.ConsumeIntegral<std::int32_t>();
        table_->remove_level(level);
        model_.remove_level(level);
        break;
      }
      case 5:
        table_->level = model_.level = input_.ConsumeIntegralInRange(-3, 3);
        break;
      case 6:
      case 7: {
        const int repeat = input_.ConsumeIntegralInRange(1, 300);
        for (int i = 0; i < repeat; ++i) {
          table_->push_scope();
          model_.push_scope();
        }
        break;
      }
      case 8: {
        const bool remove_entries = input_.ConsumeBool();
        FUZZ_CHECK(table_->pop_scope(remove_entries ? 1 : 0) == model_.pop_scope(remove_entries));
        break;
      }
      case 9:
        visited.clear();
        table_->for_each(record_visit);
        FUZZ_CHECK(visited == model_.visiting_order());
        break;
      default:
        FUZZ_CHECK(statistics_text(*table_) == model_statistics(model_));
        break;
    }
    check_same(*table_, model_);
  }

 private:
  // A known key, shared or as a copy of its own, or a short text of the input.
  const char* key_text() {
    if (input_.ConsumeBool()) {
      const char* key = known_keys[input_.ConsumeIntegralInRange<size_t>(0, std::size(known_keys) - 1)];
      if (input_.ConsumeBool()) return key;
      return keys_.emplace_back(key).c_str();
    }
    return keys_.emplace_back(input_.ConsumeRandomLengthString(12)).c_str();
  }

  // A new entry, or one that is the caller's again (refused or popped).
  ModelEntry& entry_to_insert() {
    std::vector<ModelEntry*> returned;
    for (ModelEntry& e : model_.entries) {
      if (e.owner == Owner::caller) returned.push_back(&e);
    }
    if (!returned.empty() && input_.ConsumeBool()) {
      return *returned[input_.ConsumeIntegralInRange<size_t>(0, returned.size() - 1)];
    }
    return model_.entries.emplace_back(ModelEntry{new Symbol(key_text()), Owner::caller});
  }

  void insert() {
    ModelEntry& e = entry_to_insert();
    const bool allow_duplicate = input_.ConsumeBool();
    const int expected = model_.insert(e, allow_duplicate);
    FUZZ_CHECK(table_->insert(e.symbol, allow_duplicate ? input_.ConsumeIntegralInRange(1, 3) : 0) == expected);
  }

  void find_next() {
    std::vector<ModelEntry*> alive;
    for (ModelEntry& e : model_.entries) {
      if (e.owner != Owner::destroyed) alive.push_back(&e);
    }
    if (alive.empty()) return;
    ModelEntry& from = *alive[input_.ConsumeIntegralInRange<size_t>(0, alive.size() - 1)];
    FUZZ_CHECK(table_->find_next(from.symbol) == model_.find_next(from));
  }

  FuzzedDataProvider& input_;
  const std::uint32_t buckets_;
  std::unique_ptr<SymbolTable> table_;
  Model model_;
  std::deque<std::string> keys_;  // texts of the copied and input keys; outlive the table
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Run run(input);
  while (input.remaining_bytes() > 0) run.step();
  return 0;
}
