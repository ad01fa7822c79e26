#include "support/string_pool.h"

#include <cstring>

namespace {

// Texts of up to this many bytes, terminator included, are packed into blocks.
constexpr std::size_t short_text_bytes = 16;

// First fit over the blocks, newest first.  A block takes a text only while at
// least two of its bytes stay empty after it.
StringBlock* block_with_room(std::size_t bytes) {
  for (StringBlock* b = string_blocks; b != nullptr; b = b->next_block) {
    if (static_cast<std::size_t>(b->fill) + bytes + 1 < StringBlock::capacity) return b;
  }
  string_blocks = new StringBlock(string_blocks);
  return string_blocks;
}

char* place_for(std::size_t bytes) {
  if (bytes > short_text_bytes) return new char[bytes];
  StringBlock* block = block_with_room(bytes);
  char* place = block->characters + block->fill;
  block->fill += static_cast<std::int32_t>(bytes);
  return place;
}

}  // namespace

const char* intern_string(const char* text) {
  if (const Symbol* pooled = string_pool.find(text)) return pooled->key;
  std::size_t bytes = std::strlen(text) + 1;
  char* copy = place_for(bytes);
  std::memcpy(copy, text, bytes);
  string_pool.insert(new Symbol(copy), 0);
  string_pool_bytes += static_cast<std::int32_t>(bytes + sizeof(Symbol));
  return copy;
}
