/*
 * Checks what the text loader makes of a shader file: its version header, its kind and name, and
 * the argument records from its declarations. Most bodies go through load_text, which reads from
 * memory and must succeed. Tests that look at a failure, at printed text or at the open file write
 * s.slc and call load, which returns the status and leaves standard error in errors. Positions
 * count from 1, and a test that loads several times releases the shader before the next load.
 */
#include <cmath>
#include <cstring>

#include "reader_fixture.h"

namespace {

using TextLoader = ReaderTest;

constexpr ArgDetail U = ARG_DETAIL_UNIFORM;
constexpr ArgDetail V = ARG_DETAIL_VARYING;

TEST_F(TextLoader, ReadsEveryKindOfDeclaration) {
  // The tokens between the shader's name and the first declaration are skipped, even the words
  // "uniform float" inside the brackets. The last line has no "param" in front and still gives a
  // record, which makes 15 in all.
  load_text(
      "version ZARN 2.5.0b\n"
      "surface s\n"
      "\"preamble\" 1 2 [ uniform float ]\n"
      "param uniform float Kd 0.5\n"
      "param float Ka .5\n"
      "oparam varying float x -2\n"
      "param uniform color Cs 1\n"
      "param uniform point from 0 0 1 \"world\"\n"
      "param uniform point at 1 \"camera\"\n"
      "param uniform vector up 0 1 0\n"
      "param normal n 0 0 -1e2 \"object\"\n"
      "param uniform matrix m 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
      "param uniform string tex \"\"\n"
      "param uniform string path \"C:\\maps\\a.tx\"\n"
      "param uniform float arr[4] 1\n"
      "param uniform color tints[2] 1 0 0\n"
      "param uniform thing x\n"
      "uniform float nokeyword 3\n");
  EXPECT_EQ(slc_shader_type(), ARG_TYPE_SURFACE);
  EXPECT_STREQ(slc_shader_name(), "s");
  ASSERT_EQ(slc_arg_count(), 15);
  expect_arg(1, {"Kd", ARG_TYPE_FLOAT, U, {0.5f}});
  expect_arg(2, {"Ka", ARG_TYPE_FLOAT, U, {0.5f}});
  // x is declared with oparam and Ka without a detail word. The records show parameter storage for
  // both, and uniform is the detail when none is written.
  expect_arg(3, {"x", ARG_TYPE_FLOAT, V, {-2.0f}});
  // A single number fills all three components, so "1" gives 1, 1, 1; the point "at" below does
  // the same and still takes its space name.
  expect_arg(4, {"Cs", ARG_TYPE_COLOR, U, {1, 1, 1}});
  expect_arg(5, {"from", ARG_TYPE_POINT, U, {0, 0, 1}, "world"});
  expect_arg(6, {"at", ARG_TYPE_POINT, U, {1, 1, 1}, "camera"});
  expect_arg(7, {"up", ARG_TYPE_VECTOR, U, {0, 1, 0}});
  expect_arg(8, {"n", ARG_TYPE_NORMAL, U, {0, 0, -100}, "object"});
  expect_arg(9, {"m", ARG_TYPE_MATRIX, U, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
  // The value list is empty because a string has no numbers to compare; its text is checked
  // through default_value further down.
  expect_arg(10, {"tex", ARG_TYPE_STRING, U, {}});
  expect_arg(11, {"path", ARG_TYPE_STRING, U, {}});
  // An array keeps its length, here 4, and the one default value that was written, in the first
  // element.
  expect_arg(12, {"arr", ARG_TYPE_FLOAT, U, {1}, std::nullopt, 4});
  expect_arg(13, {"tints", ARG_TYPE_COLOR, U, {1, 0, 0}, std::nullopt, 2});
  // The word "thing" is no known type, so the record is kept with its name but without a default:
  // flags are 0 and default_value is null.
  expect_arg(14, {"x", ARG_TYPE_UNKNOWN, U, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0});
  expect_arg(15, {"nokeyword", ARG_TYPE_FLOAT, U, {3}});

  // For a numeric argument default_value points at the record's own values, not at a copy, so the
  // pointers must be equal.
  EXPECT_EQ(slc_arg_by_index(1)->default_value, slc_arg_by_index(1)->values);
  EXPECT_STREQ(static_cast<const char*>(slc_arg_by_index(10)->default_value), "");
  // Backslashes in a quoted text are kept as they are and begin no escape.
  EXPECT_STREQ(static_cast<const char*>(slc_arg_by_index(11)->default_value), "C:\\maps\\a.tx");
  EXPECT_EQ(slc_arg_by_index(14)->default_value, nullptr);
}

// Each case: file body after "surface s\n", then the records expected.
struct BodyCase {
  // Becomes part of the test's name through the function at the end of the suite, so titles must
  // be unique and made of characters that GoogleTest allows in names.
  const char* title;
  const char* body;
  std::vector<ExpectedArg> args;
};

class TextBodies : public ReaderTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(TextBodies, GiveTheExpectedRecords) {
  load_text(std::string("surface s\n") + GetParam().body);
  // Stops here on a wrong count, so that the loop does not report a mismatch for each record after
  // a missing one.
  ASSERT_EQ(slc_arg_count(), static_cast<int>(GetParam().args.size()));
  for (std::size_t i = 0; i < GetParam().args.size(); ++i) expect_arg(static_cast<int>(i + 1), GetParam().args[i]);
}

// Several rows show tokens moving on into the next declaration. In "a[2] 1 2 b" the array takes
// only the 1; then 2 is read as a type word and b as a name, which gives a second record of
// unknown type. In "arr [4] 1" the blank makes "[" the default, which reads as 0, and "4 ]" and
// "1" become two more declarations. A file that ends early gives empty texts and zeros instead of
// a failure, as "param matrix m 1 2" does with 1, 2 and fourteen zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBodies,
    ::testing::Values(
        BodyCase{"KeywordsAreToldByTheirTextWhateverTheirKind",
                 "param \"oparam\" \"varying\" \"color\" c 1 2 3 \"world\" \"code\" x \"param\" float f 4\n",
                 {{"c", ARG_TYPE_COLOR, V, {1, 2, 3}, "world"}, {"f", ARG_TYPE_FLOAT, U, {4}}}},
        BodyCase{"EmptyStringAfterOneValueIsLost",
                 "param uniform point P 1 \"\" param float q 2\n",
                 {{"P", ARG_TYPE_POINT, U, {1, 1, 1}}, {"q", ARG_TYPE_FLOAT, U, {2}}}},
        BodyCase{"EmptyStringAfterThreeValuesIsTheSpace",
                 "param uniform point P 1 2 3 \"\"\n",
                 {{"P", ARG_TYPE_POINT, U, {1, 2, 3}, ""}}},
        BodyCase{"NextKeywordIsPushedBack",
                 "param uniform vector up 0 1 0 param float k 1\n",
                 {{"up", ARG_TYPE_VECTOR, U, {0, 1, 0}}, {"k", ARG_TYPE_FLOAT, U, {1}}}},
        BodyCase{"ThirdValueIsTakenWhateverItsKind",
                 "param point p 1 2 x \"world\"\n",
                 {{"p", ARG_TYPE_POINT, U, {1, 2, 0}, "world"}}},
        BodyCase{"BlankBeforeBracketIsNoArrayLength",
                 "param uniform float arr [4] 1\n",
                 {{"arr", ARG_TYPE_FLOAT, U, {0}},
                  {"]", ARG_TYPE_UNKNOWN, U, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0},
                  {"", ARG_TYPE_UNKNOWN, U, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0}}},
        BodyCase{"ExtraDefaultsBeginTheNextDeclaration",
                 "param uniform float a[2] 1 2 b\n",
                 {{"a", ARG_TYPE_FLOAT, U, {1}, std::nullopt, 2},
                  {"b", ARG_TYPE_UNKNOWN, U, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0}}},
        BodyCase{"ArrayLengthWithoutClosingBracket",
                 "param float a[3 1\n",
                 {{"a", ARG_TYPE_FLOAT, U, {1}, std::nullopt, 3}}},
        BodyCase{"DeclarationsAfterCodeSections",
                 "param float a 1\ncode\n\tmulff $t0 a 2\n\t\"text\" local initcode\n"
                 "oparam varying float b 2\ninitcode x y param color c 1\nlocal float q\n",
                 {{"a", ARG_TYPE_FLOAT, U, {1}}, {"b", ARG_TYPE_FLOAT, V, {2}}, {"c", ARG_TYPE_COLOR, U, {1, 1, 1}}}},
        BodyCase{"LastDefaultWithoutLineFeed", "param float k 3", {{"k", ARG_TYPE_FLOAT, U, {3}}}},
        BodyCase{"DeclarationCutShortHasEmptyTexts", "param float ", {{"", ARG_TYPE_FLOAT, U, {0}}}},
        BodyCase{"StringCutShort",
                 "param color c 1 2 3\nparam string ",
                 {{"c", ARG_TYPE_COLOR, U, {1, 2, 3}}, {"", ARG_TYPE_STRING, U, {}}}},
        BodyCase{"MatrixCutShortHasZeros",
                 "param matrix m 1 2",
                 {{"m", ARG_TYPE_MATRIX, U, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        BodyCase{"EndInPreamble", "anything 1 2 \"x\"\n", {}},
        BodyCase{"CodeSectionToTheEnd", "param float a 1 code b c\n", {{"a", ARG_TYPE_FLOAT, U, {1}}}},
        BodyCase{"PointLastInTheFile",
                 "param point p 1 2 3\nparam color c 4\n",
                 {{"p", ARG_TYPE_POINT, U, {1, 2, 3}}, {"c", ARG_TYPE_COLOR, U, {4, 4, 4}}}},
        BodyCase{"LoneCarriageReturnAfterTheValues",
                 "param color c 1\r param float f 2\n",
                 {{"c", ARG_TYPE_COLOR, U, {1, 1, 1}},
                  {"param", ARG_TYPE_UNKNOWN, U, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0},
                  {"f", ARG_TYPE_FLOAT, U, {2}}}},
        BodyCase{"NumbersBeyondTheShortConversion",
                 "param float big 1e400\nparam float long 12345678901234567890\nparam float sign -\n",
                 {{"big", ARG_TYPE_FLOAT, U, {HUGE_VALF}},
                  {"long", ARG_TYPE_FLOAT, U, {12345678901234567890.0f}},
                  {"sign", ARG_TYPE_FLOAT, U, {0}}}},
        BodyCase{"KeywordAfterTheDetailIsTheTypeWord",
                 "param varying param f 1\n",
                 {{"f", ARG_TYPE_UNKNOWN, V, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0},
                  {"", ARG_TYPE_UNKNOWN, U, {}, std::nullopt, 0, ARG_STORAGE_PARAMETER, 0}}},
        BodyCase{"CarriageReturnLineFeedReadsAsLineFeed",
                 "param uniform string tex \"a b\"\r\nparam point p 1 \"world\"\r\n",
                 {{"tex", ARG_TYPE_STRING, U, {}}, {"p", ARG_TYPE_POINT, U, {1, 1, 1}, "world"}}}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.title); });

TEST_F(TextLoader, NameEndsTheFile) {
  // The file ends right after the name, with no line feed and no declarations, which is still a
  // complete shader.
  load_text("light shiny");
  EXPECT_EQ(slc_shader_type(), ARG_TYPE_LIGHT);
  EXPECT_STREQ(slc_shader_name(), "shiny");
  EXPECT_EQ(slc_arg_count(), 0);
}

TEST_F(TextLoader, StringDefaultIsTheTextOfAnyToken) {
  // A word or a number serves as the default without quotes, and 12 is kept as the text "12". The
  // second param shows that one token is taken and the next declaration may follow on the same
  // line.
  load_text("surface s\nparam string a word param string b 12\n");
  EXPECT_STREQ(static_cast<const char*>(slc_arg_by_index(1)->default_value), "word");
  EXPECT_STREQ(static_cast<const char*>(slc_arg_by_index(2)->default_value), "12");
}

// Every kind keyword, with and without a header; anything else fails.
TEST_F(TextLoader, KindKeywords) {
  const std::pair<const char*, ArgType> kinds[] = {
      {"surface", ARG_TYPE_SURFACE},
      {"light", ARG_TYPE_LIGHT},
      {"volume", ARG_TYPE_VOLUME},
      {"displacement", ARG_TYPE_DISPLACEMENT},
      {"transformation", ARG_TYPE_TRANSFORMATION},
      {"imager", ARG_TYPE_IMAGER},
  };
  for (const auto& [word, kind] : kinds) {
    write_file("s.slc", std::string("version ZARN 2.5.0b\n") + word + " s\n");
    EXPECT_EQ(load("s"), 0) << word;
    EXPECT_EQ(slc_shader_type(), kind) << word;
    slc_release_shader();
  }
  // Kind words are matched with their case, so "Surface" fails, and so does a file that is empty
  // or holds only blanks. The quoted "surface" is the one that loads, which is why the expected
  // status depends on the first character. No message is printed in either case.
  for (const char* content : {"Surface s\n", "shader s\n", "", "   \n\t\n", "\"surface\" s"}) {
    write_file("s.slc", content);
    EXPECT_EQ(load("s"), content[0] == '"' ? 0 : -1) << '"' << content << '"';
    EXPECT_EQ(errors, "");
    slc_release_shader();
  }
}

struct VersionCase {
  const char* header;
  // The status and the message are independent: an unknown version word prints a message and can
  // still end in status 0.
  int status;
  const char* message;
};

TEST_F(TextLoader, VersionHeader) {
  // Versions are compared number by number from the left, so 1.9.9 and 2.4.9 pass while 2.5.1 and
  // 3.0.0 are newer than 2.5.0. Without a suffix, "2.5.0" takes the word "surface" as one, and "s"
  // is then no kind, so the load fails without a message. After an unknown word such as X the kind
  // is expected at once: "version X" loads, but in "version X 2.5.0b" the number stands where the
  // kind should be.
  const VersionCase cases[] = {
      {"version ZARN 2.5.0b", 0, ""},
      {"version ZARN 2.5.0", -1, ""},  // no suffix: "surface" is taken as the suffix
      {"version ZARN 2.4.9z", 0, ""},
      {"version ZARN 1.9.9b", 0, ""},
      {"version ZARN 2.5.0zz9", 0, ""},
      {"version ZARN x y z", 0, ""},  // numbers that do not scan count as 0
      {"version ZARN 2.5.1b", -1,
       "Shader \"./s.slc\" was compiled by a more recent ZARN\n\tYou can only render this shader with ZARN 2.5.1 or "
       "newer"},
      {"version ZARN 3.0.0b", -1,
       "Shader \"./s.slc\" was compiled by a more recent ZARN\n\tYou can only render this shader with ZARN 3.0.0 or "
       "newer"},
      {"version ZARN 2.6 b b", -1,
       "Shader \"./s.slc\" was compiled by a more recent ZARN\n\tYou can only render this shader with ZARN 2.6.0 or "
       "newer"},
      {"version X 2.5.0b", -1, "Unrecognized compiled shader version \"X\""},
      {"version X", 0, "Unrecognized compiled shader version \"X\""},
      {"version \"zarn\"", 0, "Unrecognized compiled shader version \"zarn\""},
  };
  for (const VersionCase& c : cases) {
    write_file("s.slc", std::string(c.header) + "\nsurface s\nparam float k 1\n");
    EXPECT_EQ(load("s"), c.status) << c.header;
    EXPECT_EQ(errors, c.message) << c.header;
    slc_release_shader();
  }
}

TEST_F(TextLoader, FailedLoadKeepsTheEarlierKindAndReleaseEmptiesTheReader) {
  load_text("light l\nparam float a 1\n");
  slc_release_shader();
  // The header is refused before "surface" can replace the stored kind, so the kind of the earlier
  // light is still reported, though its records are gone.
  write_file("s.slc", "version ZARN 9.0.0b\nsurface s\n");
  EXPECT_EQ(load("s"), -1);
  EXPECT_EQ(slc_shader_type(), ARG_TYPE_LIGHT);
  EXPECT_EQ(slc_arg_count(), 0);
  // Releasing after a failed load must work too and leaves no shader name behind.
  slc_release_shader();
  EXPECT_EQ(slc_shader_name(), nullptr);
}

TEST_F(TextLoader, ManyArgumentsAndLongTextsAreKeptWhole) {
  // One text of 10,000 characters serves as both name and default, so a fixed limit on either
  // would cut it and show here.
  const std::string long_name(10000, 'n');
  std::string body = "surface s\nparam string " + long_name + " \"" + long_name + "\"\n";
  for (int i = 0; i < 2500; ++i) body += "param point p" + std::to_string(i) + " " + std::to_string(i) + " 0 1\n";
  load_text(body);
  ASSERT_EQ(slc_arg_count(), 2501);
  EXPECT_EQ(slc_arg_by_index(1)->arg_name, long_name);
  EXPECT_EQ(static_cast<const char*>(slc_arg_by_index(1)->default_value), long_name);
  // The string argument takes position 1, so position i holds p(i - 2): position 2 is p0 and
  // position 2501 is p2499.
  for (int i = 2; i <= 2501; ++i) {
    const SHADER_ARG* arg = slc_arg_by_index(i);
    // default_value points into its own record, so this would fail if records were moved while the
    // list grows and their pointers were left behind.
    ASSERT_EQ(arg->default_value, arg->values) << i;
    ASSERT_EQ(arg->values[0], static_cast<float>(i - 2)) << i;
    ASSERT_EQ(arg->arg_name, "p" + std::to_string(i - 2));
  }
}

// The tokenizer owns the file it reads: held by a load, closed by the release.
TEST_F(TextLoader, TheReleaseClosesTheFileTheLoadOpened) {
  write_file("s.slc", "surface s\nparam float k 1\n");
  // The second round uses the same reader after a release, so its tokenizer must be able to take a
  // new file.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(load("s"), 0) << errors;
    ASSERT_NE(slc_default_reader()->tokenizer, nullptr);
    EXPECT_TRUE(slc_default_reader()->tokenizer->holds_file());
    slc_release_shader();
    // The tokenizer itself outlives the release, which closes only its file; the call here relies
    // on that.
    EXPECT_FALSE(slc_default_reader()->tokenizer->holds_file());
  }
}

TEST_F(TextLoader, DirectoryNamedLikeTheShaderFailsCleanly) {
  // The search goes by name and does find the directory, so the load fails with a message and a
  // reason of its own, not as a shader that was not found.
  std::filesystem::create_directory("s.slc");
  EXPECT_EQ(load("s"), -1);
  EXPECT_EQ(errors, "parvex error: ./s.slc is not a regular file\n");
  EXPECT_EQ(slc_reader_reason(slc_default_reader()), SLC_REASON_NOT_REGULAR_FILE);
}

}  // namespace
