#include "support/symbol_table.h"

#include <cstdint>
#include <cstring>

namespace {

// Namesakes compare the stored hash first, then pointer identity (pooled keys),
// and only then the texts.
bool same_key(const Symbol* entry, std::uint32_t hash, const char* key) {
  return entry->hash == hash && (entry->key == key || std::strcmp(entry->key, key) == 0);
}

// A table needs a chain for every key, so 0 buckets are taken as 1.
std::uint32_t at_least_one(std::uint32_t buckets) { return buckets == 0 ? 1 : buckets; }

}  // namespace

std::uint32_t hash_name(const char* text) {
  if (text == nullptr) return 0;
  std::uint32_t h = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    h = (h << 4) + *p;
    std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g ^ (g >> 24);
  }
  return h;
}

Symbol::Symbol(const char* text) : key(text), hash(hash_name(text)) {}

SymbolTable::SymbolTable(std::uint32_t buckets)
    : chain_heads(new Symbol*[at_least_one(buckets)]()), bucket_count(at_least_one(buckets)) {}

SymbolTable::~SymbolTable() {
  for (std::uint32_t i = 0; i < bucket_count; ++i) {
    while (Symbol* head = chain_heads[i]) {
      chain_heads[i] = head->link;
      delete head;
    }
  }
}

Symbol*& SymbolTable::chain_for(std::uint32_t hash) const { return chain_heads[hash % bucket_count]; }

// A scope is open when it is `innermost` or one of the enclosing scopes on the
// stack; at depth -1 (after one pop_scope too many) nothing is.
bool SymbolTable::is_open(std::int32_t scope, std::int32_t innermost) const {
  if (scope_depth < 0) return false;
  if (scope == innermost) return true;
  for (std::int32_t slot = scope_depth; slot >= 0; --slot) {
    if (scope_stack[slot] == scope) return true;
  }
  return false;
}

int SymbolTable::insert(Symbol* entry, int allow_duplicate) {
  Symbol*& head = chain_for(entry->hash);
  bool namesake_seen = false;
  for (const Symbol* s = head; s != nullptr; s = s->link) {
    if (same_key(s, entry->hash, entry->key)) {
      if (allow_duplicate == 0) return 1;
      namesake_seen = true;
    }
  }
  if (head == nullptr) ++buckets_used;
  entry->scope = current_scope;
  entry->level = level;
  entry->link = head;
  head = entry;
  ++added;
  return namesake_seen ? 1 : 0;
}

Symbol* SymbolTable::find(const char* key) {
  std::uint32_t h = hash_name(key);
  ++lookups;
  for (Symbol* s = chain_for(h); s != nullptr; s = s->link) {
    if (same_key(s, h, key) && is_open(s->scope, current_scope)) {
      ++found;
      return s;
    }
    ++chain_steps;
  }
  ++misses;
  return nullptr;
}

// Only the texts are compared here: no hash test and no pointer shortcut.
Symbol* SymbolTable::find_next(const Symbol* entry) const {
  for (Symbol* s = entry->link; s != nullptr; s = s->link) {
    if (std::strcmp(s->key, entry->key) == 0 && is_open(s->scope, entry->scope)) return s;
  }
  return nullptr;
}

// Walks every chain in bucket order and unlinks each entry that meets
// `condition`, handing it to `action`; the other entries keep their order.
template <typename Condition, typename Action>
void SymbolTable::unlink_if(Condition condition, Action action) {
  for (std::uint32_t i = 0; i < bucket_count; ++i) {
    Symbol** place = &chain_heads[i];
    while (Symbol* s = *place) {
      if (condition(s)) {
        *place = s->link;
        action(s);
      } else {
        place = &s->link;
      }
    }
  }
}

void SymbolTable::remove_level(std::int32_t removed) {
  unlink_if([removed](const Symbol* s) { return s->level == removed; }, [](Symbol* s) { delete s; });
  // The level below the lowest one does not exist: stay at the lowest
  // rather than overflow.
  level = removed == INT32_MIN ? removed : removed - 1;
}

void SymbolTable::push_scope() {
  if (scope_depth + 1 >= scope_stack_slots) return;
  ++scope_depth;
  scope_stack[scope_depth] = current_scope;
  current_scope = next_scope;
  ++next_scope;
}

int SymbolTable::pop_scope(int remove_entries) {
  if (scope_depth < 0) return scope_depth;
  std::int32_t saved = scope_stack[scope_depth];
  if (remove_entries != 0) {
    std::int32_t closing = current_scope;
    unlink_if([closing](const Symbol* s) { return s->scope == closing; }, [](Symbol* s) { s->link = nullptr; });
  }
  current_scope = saved;
  --scope_depth;
  return scope_depth;
}

void SymbolTable::print_statistics(std::FILE* out) const {
  std::fprintf(out, "Symbol table statistics:\n");
  std::fprintf(out, "  %d entries added to table in %d distinct buckets\n", added, buckets_used);
  std::fprintf(out, "  %g%% of buckets used, avg. %g entries per bucket.\n", buckets_used * 100.0 / bucket_count,
               static_cast<double>(added) / buckets_used);
  std::fprintf(out, "  %d total lookups, %d found, %d misses.\n", lookups, found, misses);
  std::fprintf(out, "  %d extra chain walking steps (%g probes per lookup)\n", chain_steps,
               static_cast<double>(chain_steps) / lookups + 1);
  std::fflush(out);
}

void SymbolTable::for_each(void (*visit)(Symbol*)) const {
  for (std::uint32_t i = 0; i < bucket_count; ++i) {
    for (Symbol* s = chain_heads[i]; s != nullptr;) {
      visit(s);
      s = s->link;
    }
  }
}
