/*
 * The string pool: one shared copy of every text handed to `intern_string`.
 *
 * What is pooled: any zero-terminated text.  The first call with a given text
 * makes a copy; every later call with an equal text returns that same copy.
 *
 * Guarantees: equal texts become the same pointer, so pooled texts can be
 * compared by address, and the symbol table's matching (which tries pointer
 * identity before comparing bytes) finds pooled keys without a text
 * comparison.  A pooled copy never changes and never moves.
 *
 * Cost: pooled copies are never freed, neither while the process runs nor at
 * exit; pool only texts that stay in use.  Short texts (up to 15 characters)
 * are packed into 1024-byte blocks, saving an allocation each; longer ones get
 * an allocation of their own.  A leak checker reports the long copies at exit;
 * that is by design and suppressed rather than fixed.
 *
 * The pool is built during static initialisation and must not be used from
 * other static initialisers.  Single-threaded.
 */
#ifndef SUPPORT_STRING_POOL_H
#define SUPPORT_STRING_POOL_H

#include <cstdint>

#include "support/symbol_table.h"

/// A block of packed short texts; blocks are never freed.
struct StringBlock {
  /// Bytes per block.
  static constexpr int capacity = 1024;

  /// An empty block placed in front of `next`, the list head at that moment.
  explicit StringBlock(StringBlock* next) : next_block(next) {}

  char characters[capacity];  ///< pooled texts with their terminators, end to end
  std::int32_t fill = 0;      ///< bytes of characters taken so far
  StringBlock* next_block;    ///< the block made before this one; null for the first
};

/// Pooled copy of `text` (not null), valid for the life of the process.
const char* intern_string(const char* text);

/// One plain Symbol per pooled text, keyed by the copy; 12289 buckets.
extern SymbolTable string_pool;
/// The newest block; the blocks form a list through next_block.
extern StringBlock* string_blocks;
/// Bytes spent on pooled texts and their entries; never reset.
extern std::int32_t string_pool_bytes;

#endif
