// The library's tables are built before main and destroyed at exit,
// dictionary first.  Each case runs in a freshly started child process, so it
// sees the tables as start-up left them and can watch the process exit.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/support.h"

namespace {

// Reports its own destruction on standard error, which is unbuffered and
// still open while static objects are destroyed.
struct PoolProbe : Symbol {
  PoolProbe() : Symbol("pool probe") {}
  ~PoolProbe() override { std::fputs("string_pool destroyed\n", stderr); }
};

struct DictionaryProbe : Declaration {
  DictionaryProbe() : Declaration("dictionary probe") {}
  ~DictionaryProbe() override { std::fputs("declaration_table destroyed\n", stderr); }
};

class Lifetime : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void report_start_up_state() {
  std::fprintf(stderr, "string_pool %u %d %d %d; declaration_table %u %d %d; zero %d\n", string_pool.bucket_count,
               string_pool.added, string_pool_bytes, string_blocks == nullptr, declaration_table.bucket_count,
               declaration_table.added, declaration_bytes, zero_matrix == Matrix4(0.0f));
  std::exit(0);
}

TEST_F(Lifetime, TablesAreBuiltEmptyBeforeMain) {
  EXPECT_EXIT(report_start_up_state(), ::testing::ExitedWithCode(0),
              "^string_pool 12289 0 0 1; declaration_table 5003 0 0; zero 1\n$");
}

void exit_with_probes() {
  string_pool.insert(new PoolProbe, 0);
  declaration_table.insert(new DictionaryProbe, 0);
  std::exit(0);
}

TEST_F(Lifetime, DictionaryIsDestroyedBeforeThePool) {
  EXPECT_EXIT(exit_with_probes(), ::testing::ExitedWithCode(0),
              "^declaration_table destroyed\nstring_pool destroyed\n$");
}

}  // namespace
