// The reader's fast paths against their plain counterparts, on a bounded
// number of random cases; bench/ runs the same checks at length.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "checks/loader_agreement.h"
#include "checks/number_agreement.h"
#include "checks/tokenizer_agreement.h"
#include "parvex/keyword_search.h"

namespace {

TEST(Agreement, TokenizerSplitsAsThePlainScanner) { EXPECT_TRUE(tokenizer_agrees(400, 7)); }

TEST(Agreement, LoaderReadsAsThePlainModel) { EXPECT_TRUE(loader_agrees(300, 5)); }

TEST(Agreement, NumbersConvertAsTheFullConversion) { EXPECT_TRUE(numbers_agree(200000, 11)); }

// Buffers of a few letters, so that "pa" pairs and near misses are common,
// at every length and alignment around the sixteen- and thirty-two-byte
// steps of each vector search.
TEST(Agreement, KeywordSearchFindsWhatThePlainSearchFinds) {
  std::mt19937 random(3);
  const char letters[] = "paramx\n";
  for (int round = 0; round < 20000; ++round) {
    std::string buffer(random() % 160, ' ');
    for (char& c : buffer) c = letters[random() % (sizeof letters - 1)];
    const auto* first = reinterpret_cast<const unsigned char*>(buffer.data());
    const unsigned char* start = first + (buffer.empty() ? 0 : random() % buffer.size());
    const unsigned char* end = first + buffer.size();
    const unsigned char* const expected = find_param_plain(start, end);
    ASSERT_EQ(find_param(start, end), expected) << '"' << buffer << '"';
#if defined(__SSE2__)
    ASSERT_EQ(find_param_sse2(start, end), expected) << '"' << buffer << '"';
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
    if (find_param_avx2_available()) {
      ASSERT_EQ(find_param_avx2(start, end), expected) << '"' << buffer << '"';
    }
#endif
  }
}

}  // namespace
