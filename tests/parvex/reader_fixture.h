// A fresh working directory with no search path in the environment, and a
// reader that is released after every test.
#ifndef ZAVEDO_TESTS_READER_FIXTURE_H
#define ZAVEDO_TESTS_READER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/scratch_dir.h"
#include "parvex/parvex_internal.h"

// Returns the reader's user search path to "never set", as in a new process.
inline void forget_user_search_path() {
  slc_default_reader()->user_search_path.clear();
  slc_default_reader()->has_user_search_path = false;
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unset_variable("ZARNSHADERS");
    unset_variable("SHADERS");
  }
  void TearDown() override {
    slc_release_shader();
    forget_user_search_path();
  }

  // Loads shader `name` and returns the status; what the load wrote to
  // standard error goes to `errors`.
  int load(const char* name) {
    ::testing::internal::CaptureStderr();
    const int status = slc_load_shader(name);
    errors = ::testing::internal::GetCapturedStderr();
    return status;
  }

  // Loads `content` from memory as the text of ./s.slc; the load must succeed.
  void load_text(const std::string& content) {
    ::testing::internal::CaptureStderr();
    const int status = slc_reader_load_text(slc_default_reader(), content.data(), content.size(), "./s.slc");
    errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << errors;
  }

  ScratchDir dir;
  std::string errors;
};

// What a test expects of one argument record; values are compared up to the
// count given.
struct ExpectedArg {
  const char* name;
  ArgType type;
  ArgDetail detail;
  std::vector<float> values;
  std::optional<std::string> space = std::nullopt;
  int array_length = 0;
  ArgStorage storage = ARG_STORAGE_PARAMETER;
  int flags = ARG_HAS_DEFAULT;
};

inline void expect_arg(int position, const ExpectedArg& expected) {
  SCOPED_TRACE(::testing::Message() << "argument " << position << " (" << expected.name << ")");
  const SHADER_ARG* arg = slc_arg_by_index(position);
  ASSERT_NE(arg, nullptr);
  EXPECT_STREQ(arg->arg_name, expected.name);
  EXPECT_EQ(arg->arg_type, expected.type);
  EXPECT_EQ(arg->detail, expected.detail);
  EXPECT_EQ(arg->storage, expected.storage);
  EXPECT_EQ(arg->array_length, expected.array_length);
  EXPECT_EQ(arg->flags, expected.flags);
  if (expected.space) {
    ASSERT_NE(arg->space, nullptr);
    EXPECT_EQ(arg->space, *expected.space);
  } else {
    EXPECT_EQ(arg->space, nullptr);
  }
  for (std::size_t i = 0; i < expected.values.size(); ++i)
    EXPECT_EQ(arg->values[i], expected.values[i]) << "value " << i;
}

#endif  // ZAVEDO_TESTS_READER_FIXTURE_H
