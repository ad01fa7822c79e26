#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/support.h"

namespace {

// The pool lives for the whole process and other cases use it too: every case
// pools texts made nowhere else ("~" and a serial number in base 36, padded
// with dots) and measures changes, never absolute values.
std::string unique_text(std::size_t length) {
  static unsigned serial = 0;
  std::string text = "~";
  for (unsigned n = serial++; n != 0; n /= 36) text += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
  EXPECT_LE(text.size(), length) << "serial numbers outgrew the texts";
  text.resize(length, '.');
  return text;
}

bool in_block(const StringBlock* block, const char* copy) {
  return copy >= block->characters && copy < block->characters + StringBlock::capacity;
}

bool in_any_block(const char* copy) {
  for (const StringBlock* b = string_blocks; b != nullptr; b = b->next_block) {
    if (in_block(b, copy)) return true;
  }
  return false;
}

// Pools 16-byte texts until one of them opens a new block, and gives that block.
StringBlock* fresh_block() {
  for (int attempt = 0; attempt < 100000; ++attempt) {
    const StringBlock* before = string_blocks;
    intern_string(unique_text(15).c_str());
    if (string_blocks != before) return string_blocks;
  }
  ADD_FAILURE() << "no new block was made";
  return string_blocks;
}

TEST(StringPool, EqualTextsShareOneCopy) {
  std::string text = unique_text(40);
  const char* copy = intern_string(text.c_str());
  EXPECT_NE(copy, text.c_str());
  EXPECT_STREQ(copy, text.c_str());

  int added = string_pool.added;
  int bytes = string_pool_bytes;
  std::string again = text;
  EXPECT_EQ(intern_string(again.c_str()), copy);
  EXPECT_EQ(intern_string(copy), copy);
  EXPECT_EQ(string_pool.added, added);
  EXPECT_EQ(string_pool_bytes, bytes);
}

TEST(StringPool, ShortTextsArePackedLongOnesStandAlone) {
  struct Case {
    std::size_t length;
    bool packed;
  };
  const Case cases[] = {{7, true}, {15, true}, {16, false}, {200, false}};
  for (const Case& c : cases) {
    std::string text = unique_text(c.length);
    int bytes = string_pool_bytes;
    const char* copy = intern_string(text.c_str());
    EXPECT_EQ(in_any_block(copy), c.packed) << c.length;
    EXPECT_EQ(string_pool_bytes - bytes, static_cast<int>(c.length + 1 + sizeof(Symbol))) << c.length;
    EXPECT_EQ(string_pool.find(copy)->key, copy);
  }
}

TEST(StringPool, EmptyTextIsOneByteInChainZero) {
  const char* copy = intern_string("");
  EXPECT_EQ(*copy, '\0');
  EXPECT_TRUE(in_any_block(copy));
  bool in_chain_zero = false;
  for (const Symbol* s = string_pool.chain_heads[0]; s != nullptr; s = s->link)
    in_chain_zero = in_chain_zero || s->key == copy;
  EXPECT_TRUE(in_chain_zero);
}

// Gives a fresh block filled with 63 texts of 16 bytes: 1008 bytes.
StringBlock* block_at_1008() {
  StringBlock* block = fresh_block();
  for (int i = 1; i < 63; ++i) intern_string(unique_text(15).c_str());
  EXPECT_EQ(string_blocks, block);
  EXPECT_EQ(block->fill, 1008);
  return block;
}

TEST(StringPool, BlockTakesTextOnlyWhileTwoBytesStayFree) {
  struct Case {
    std::size_t bytes;
    bool fits;
  };
  const Case cases[] = {
      {14, true},   // 1008 + 14 + 1 = 1023 < 1024, filling to 1022
      {15, false},  // 1008 + 15 + 1 = 1024
      {16, false},
  };
  for (const Case& c : cases) {
    StringBlock* block = block_at_1008();
    const char* copy = intern_string(unique_text(c.bytes - 1).c_str());
    EXPECT_EQ(in_block(block, copy), c.fits) << c.bytes;
    EXPECT_EQ(block->fill, c.fits ? 1008 + static_cast<int>(c.bytes) : 1008) << c.bytes;
    if (c.fits) {
      EXPECT_EQ(copy, block->characters + 1008);
    }
  }
}

TEST(StringPool, FullBlocksLeadToANewOne) {
  StringBlock* block = block_at_1008();
  // Every older block is full too, or this block would not have been made.
  const char* copy = intern_string(unique_text(15).c_str());
  EXPECT_EQ(string_blocks->next_block, block);
  EXPECT_EQ(copy, string_blocks->characters);
  EXPECT_EQ(string_blocks->fill, 16);
}

TEST(StringPool, OlderBlockTakesWhatTheNewestCannot) {
  StringBlock* older = block_at_1008();
  StringBlock* newer = fresh_block();
  ASSERT_EQ(newer->next_block, older);
  for (int i = 1; i < 62; ++i) intern_string(unique_text(15).c_str());
  intern_string(unique_text(12).c_str());
  intern_string(unique_text(15).c_str());
  ASSERT_EQ(newer->fill, 1021);

  // 1021 + 14 + 1 is too much for the newer block; 1008 + 14 + 1 fits the older.
  const char* copy = intern_string(unique_text(13).c_str());
  EXPECT_EQ(copy, older->characters + 1008);
  EXPECT_EQ(string_blocks, newer);
}

}  // namespace
