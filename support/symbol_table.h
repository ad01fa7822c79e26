/*
 * A chained hash table of named entries with nested scopes, level-wise removal,
 * traffic counters and a statistics report.
 *
 * Entries are `Symbol` objects or objects of classes derived from it, made by
 * the caller with `new` and handed to `insert`; from then on the table owns
 * them and destroys them through the virtual destructor.  Keys are never owned:
 * a key text must outlive its entry (pooled texts from `intern_string` do).
 *
 * The bucket count is fixed when the table is built.  Chains are newest first,
 * so of two visible entries with one key the newer is found, and an entry of an
 * inner scope hides the same key in an enclosing scope.
 *
 * Single-threaded: no locks, no atomics.
 */
#ifndef SUPPORT_SYMBOL_TABLE_H
#define SUPPORT_SYMBOL_TABLE_H

#include <cstdint>
#include <cstdio>
#include <memory>

/// ELF symbol hash of a zero-terminated text; null and "" hash to 0.
std::uint32_t hash_name(const char* text);

/// Base class of every table entry; derived entries are destroyed through it.
class Symbol {
 public:
  /// Keeps the pointer, not a copy: the key must outlive the entry.
  explicit Symbol(const char* key);
  virtual ~Symbol() = default;

  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;

  const char* const key;     ///< name under which the entry is found; never null
  const std::uint32_t hash;  ///< hash_name(key), computed once
  std::int32_t level = 0;    ///< the table's level when inserted
  std::int32_t scope = 0;    ///< the table's current_scope when inserted
  Symbol* link = nullptr;    ///< next entry of the same chain; null at its end
};

/// Chained hash table owning its entries; see the file comment.
class SymbolTable {
 public:
  /// Maximum nesting: slot 0 holds the outermost scope, so 255 scopes fit inside it.
  static constexpr int scope_stack_slots = 256;

  /// A bucket count of 0 is taken as 1, so every key has a chain.
  explicit SymbolTable(std::uint32_t bucket_count);
  /// Destroys every linked entry; keys are left alone.
  ~SymbolTable();

  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  /// Links `entry` (now owned by the table) and returns 1 if a namesake was
  /// already linked, else 0.  With allow_duplicate 0 a namesake refuses the
  /// entry instead: it stays the caller's and nothing changes.
  int insert(Symbol* entry, int allow_duplicate);
  /// Newest visible entry with this key, or null; owned by the table.
  Symbol* find(const char* key);
  /// Next visible entry with the same key text further down the chain, or null.
  Symbol* find_next(const Symbol* entry) const;
  /// Destroys every entry of this level and sets `level` to level - 1 (INT32_MIN stays INT32_MIN).
  void remove_level(std::int32_t level);
  /// Opens a new innermost scope; does nothing when 255 scopes are already open
  /// inside scope 0.
  void push_scope();
  /// Closes the innermost scope and returns the new scope_depth.  With
  /// remove_entries set, that scope's entries are unlinked, not destroyed: they
  /// become the caller's.  One call too many leaves depth -1 (nothing visible
  /// until the next push_scope); further calls do nothing and return -1.
  int pop_scope(int remove_entries);
  /// Writes the five-line report to `out` and flushes it.
  void print_statistics(std::FILE* out) const;
  /// Calls `visit` on every linked entry, bucket by bucket, newest first; the
  /// visitor must not unlink or destroy the entry it is given.
  void for_each(void (*visit)(Symbol*)) const;

  std::unique_ptr<Symbol*[]> chain_heads;            ///< first entry of each chain, or null
  const std::uint32_t bucket_count;                  ///< number of chains, fixed for life
  std::int32_t level = 0;                            ///< level recorded in each new entry; settable
  std::int32_t current_scope = 0;                    ///< id of the innermost open scope
  std::int32_t next_scope = 1;                       ///< id the next push_scope hands out
  std::int32_t scope_stack[scope_stack_slots] = {};  ///< enclosing open scopes, outermost in slot 0
  std::int32_t scope_depth = 0;                      ///< index of the top used slot of scope_stack
  std::int32_t lookups = 0;                          ///< calls of find
  std::int32_t found = 0;                            ///< calls of find that returned an entry
  std::int32_t misses = 0;                           ///< calls of find that returned null
  std::int32_t chain_steps = 0;                      ///< chain links followed by find
  std::int32_t added = 0;                            ///< entries linked by insert; never lowered
  std::int32_t buckets_used = 0;                     ///< insertions into an empty chain; never lowered

 private:
  Symbol*& chain_for(std::uint32_t hash) const;
  bool is_open(std::int32_t scope, std::int32_t innermost) const;
  template <typename Condition, typename Action>
  void unlink_if(Condition condition, Action action);
};

#endif
