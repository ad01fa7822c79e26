/*
 * Checks the look-ups by position and by name, the empty state of a reader, and the words given
 * for enumeration values. Shader texts go through the fixture's load_text into the default reader,
 * which the slc_ calls without a reader argument then answer from.
 */
#include "reader_fixture.h"

namespace {

using Queries = ReaderTest;

TEST_F(Queries, PositionsCountFromOneAndNamesMatchExactly) {
  load_text("surface s\nparam float a 1\nparam float Kd 2\nparam float Kd 3\nparam float z 4\n");
  EXPECT_EQ(slc_arg_by_index(0), nullptr);
  EXPECT_EQ(slc_arg_by_index(-1), nullptr);
  EXPECT_EQ(slc_arg_by_index(5), nullptr);
  EXPECT_STREQ(slc_arg_by_index(1)->arg_name, "a");
  EXPECT_STREQ(slc_arg_by_index(4)->arg_name, "z");
  // Kd is declared at positions 2 and 3; the look-up by name must give the first of them.
  EXPECT_EQ(slc_arg_by_name("Kd"), slc_arg_by_index(2));
  EXPECT_EQ(slc_arg_by_name("kd"), nullptr);
  EXPECT_EQ(slc_arg_by_name("K"), nullptr);
  EXPECT_EQ(slc_arg_by_name(nullptr), nullptr);
}

TEST_F(Queries, EmptyReaderHoldsNothing) {
  // The second round sees a reader that has loaded and been released, which must answer like one
  // that has never loaded.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(slc_arg_count(), 0);
    EXPECT_EQ(slc_shader_name(), nullptr);
    EXPECT_EQ(slc_arg_by_index(1), nullptr);
    EXPECT_EQ(slc_arg_by_name("a"), nullptr);
    load_text("surface s\nparam float a 1\n");
    slc_release_shader();
  }
  // Follows the loop's own release, so this one meets an already empty reader.
  slc_release_shader();
}

TEST(DisplayWords, CoverEachEnumerationAndNothingBeyond) {
  const char* const types[] = {"unknown",      "point",  "color",          "float",  "string", "surface", "light",
                               "displacement", "volume", "transformation", "imager", "vector", "normal",  "matrix"};
  // The array index is the enumeration value, so the order of the words matters.
  for (int i = 0; i < 14; ++i) EXPECT_STREQ(slc_type_name(i), types[i]);
  const char* const storages[] = {"unknown",   "constant",        "variable", "temporary",
                                  "parameter", "outputparameter", "gstate"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(slc_storage_name(i), storages[i]);
  const char* const details[] = {"unknown", "varying", "uniform"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(slc_detail_name(i), details[i]);
  EXPECT_EQ(slc_type_name(14), nullptr);
  EXPECT_EQ(slc_storage_name(7), nullptr);
  EXPECT_EQ(slc_detail_name(3), nullptr);
  EXPECT_EQ(slc_type_name(-1), nullptr);
  EXPECT_EQ(slc_storage_name(-1), nullptr);
  EXPECT_EQ(slc_detail_name(-1), nullptr);
  EXPECT_STREQ(slc_arch_name(), "intelnt");
}

}  // namespace
