// `parvex --json` against the reader itself: for every example shader and
// every test module, the output must parse as strict JSON, and every figure
// in it must be what the public queries give for the same shader, found the
// same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "common/program_runner.h"
#include "common/scratch_dir.h"
#include "parvex/parvex.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Texts of the oddtexts module that are not UTF-8, as the output must give
// them: each stray byte as the Latin-1 character of its value.
const std::map<std::string, std::string> latin1_texts = {
    {"latin1\xe9", "latin1\xc3\xa9"},
    {"overlong\xc0\xaf", "overlong\xc3\x80\xc2\xaf"},
    {"surrogate\xed\xa0\x80", "surrogate\xc3\xad\xc2\xa0\xc2\x80"},
};

std::string as_output(const char* text) {
  const auto special = latin1_texts.find(text);
  return special != latin1_texts.end() ? special->second : std::string(text);
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Shader names of the files in `directory` ending in `suffix`, sorted.
std::vector<std::string> names_in(const fs::path& directory, const std::string& suffix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string file = entry.path().filename().string();
    if (ends_with(file, suffix)) names.push_back(file.substr(0, file.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The JSON value of `text`, which must hold exactly one (RFC 8259: a raw
// control character or ill-formed UTF-8 in a string is an error).
::testing::AssertionResult parse_strictly(const std::string& text, json& value) {
  try {
    value = json::parse(text);
    return ::testing::AssertionSuccess();
  } catch (const json::parse_error& error) {
    return ::testing::AssertionFailure() << error.what() << "\n" << text;
  }
}

const json& member(const json& object, const std::string& key) {
  static const json missing;
  const auto value = object.find(key);
  if (value == object.end()) ADD_FAILURE() << "no member \"" << key << "\"";
  return value != object.end() ? *value : missing;
}

void expect_text(const json& value, const char* expected, const char* what) {
  SCOPED_TRACE(what);
  if (expected == nullptr) {
    EXPECT_TRUE(value.is_null()) << value;
  } else {
    ASSERT_TRUE(value.is_string()) << value;
    EXPECT_EQ(value.get<std::string>(), as_output(expected));
  }
}

void expect_int(const json& value, int expected, const char* what) {
  ASSERT_TRUE(value.is_number_integer()) << what << ": " << value;
  EXPECT_EQ(value.get<long long>(), expected) << what;
}

// A number must read back, as a JSON reader does (to double, then to float),
// as exactly the float the reader holds, the sign of a zero included; the
// values JSON has no number for are the texts "inf", "-inf" and "nan".
void expect_float(const json& value, float expected, int index) {
  SCOPED_TRACE(::testing::Message() << "value " << index);
  if (std::isnan(expected) || std::isinf(expected)) {
    ASSERT_TRUE(value.is_string()) << value;
    EXPECT_EQ(value.get<std::string>(), std::isnan(expected) ? "nan" : expected < 0 ? "-inf" : "inf");
    return;
  }
  ASSERT_TRUE(value.is_number()) << value;
  if (expected == 0) {
    // The library reads "-0" as the integer 0: the sign of a zero is checked
    // on the text itself (TextsAreEscapedAsJsonStrings).
    EXPECT_EQ(value.get<double>(), 0.0) << value;
    return;
  }
  const float read_back = static_cast<float>(value.get<double>());
  EXPECT_EQ(std::memcmp(&read_back, &expected, sizeof(float)), 0) << value << " is not " << expected;
}

int float_count(ArgType type) {
  switch (type) {
    case ARG_TYPE_FLOAT:
      return 1;
    case ARG_TYPE_POINT:
    case ARG_TYPE_COLOR:
    case ARG_TYPE_VECTOR:
    case ARG_TYPE_NORMAL:
      return 3;
    case ARG_TYPE_MATRIX:
      return 16;
    default:
      return 0;
  }
}

void expect_default(const json& value, const SHADER_ARG& arg) {
  SCOPED_TRACE("default");
  const int count = float_count(arg.arg_type);
  if (arg.default_value == nullptr || (count == 0 && arg.arg_type != ARG_TYPE_STRING)) {
    EXPECT_TRUE(value.is_null()) << value;
  } else if (arg.arg_type == ARG_TYPE_STRING) {
    expect_text(value, static_cast<const char*>(arg.default_value), "string default");
  } else if (count == 1) {
    expect_float(value, arg.values[0], 0);
  } else {
    ASSERT_TRUE(value.is_array()) << value;
    ASSERT_EQ(value.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) expect_float(value[i], arg.values[i], i);
  }
}

void expect_argument(const json& value, const SHADER_ARG& arg) {
  SCOPED_TRACE(::testing::Message() << "argument " << arg.arg_name);
  ASSERT_TRUE(value.is_object()) << value;
  expect_text(member(value, "name"), arg.arg_name, "name");
  expect_text(member(value, "type"), slc_type_name(arg.arg_type), "type");
  expect_text(member(value, "storage"), slc_storage_name(arg.storage), "storage");
  expect_text(member(value, "detail"), slc_detail_name(arg.detail), "detail");
  expect_int(member(value, "array_length"), arg.array_length, "array_length");
  expect_text(member(value, "space"), arg.space, "space");
  const json& has_default = member(value, "has_default");
  ASSERT_TRUE(has_default.is_boolean()) << has_default;
  EXPECT_EQ(has_default.get<bool>(), (arg.flags & ARG_HAS_DEFAULT) != 0);
  expect_default(member(value, "default"), arg);
}

// Loads `request` in this process through the process-wide interface, which
// prints its messages on standard error, and compares the report with what
// the queries give.
void expect_report_of_reader(const json& report, const std::string& request) {
  SCOPED_TRACE("shader " + request);
  ASSERT_TRUE(report.is_object()) << report;
  const std::string name = ends_with(request, ".slc") ? request.substr(0, request.size() - 4) : request;
  ::testing::internal::CaptureStderr();
  const bool loaded = slc_load_shader(name.c_str()) == 0;
  const std::string messages = ::testing::internal::GetCapturedStderr();

  expect_text(member(report, "request"), request.c_str(), "request");
  ASSERT_TRUE(member(report, "loaded").is_boolean());
  EXPECT_EQ(member(report, "loaded").get<bool>(), loaded);
  const SlcReason reason = slc_reader_reason(slc_default_reader());
  EXPECT_EQ(reason == SLC_REASON_NONE, loaded);
  expect_text(member(report, "reason"), slc_reason_name(reason), "reason");
  const char* found = slc_found_path();
  expect_text(member(report, "file"), found, "file");
  const char* form = found == nullptr ? nullptr : ends_with(found, ".intelnt.slc") ? "module" : "text";
  expect_text(member(report, "form"), form, "form");
  expect_text(member(report, "kind"), loaded ? slc_type_name(slc_shader_type()) : nullptr, "kind");
  expect_text(member(report, "name"), loaded ? slc_shader_name() : nullptr, "name");
  // A failed load may leave records behind; they describe no shader.
  const int count = loaded ? slc_arg_count() : 0;
  expect_int(member(report, "argument_count"), count, "argument_count");
  const json& arguments = member(report, "arguments");
  ASSERT_TRUE(arguments.is_array()) << arguments;
  if (arguments.size() == static_cast<std::size_t>(count)) {
    for (int position = 1; position <= count; ++position) {
      expect_argument(arguments[position - 1], *slc_arg_by_index(position));
    }
  } else {
    ADD_FAILURE() << arguments.size() << " arguments in the output, " << count << " in the reader";
  }
  expect_text(member(report, "messages"), messages.c_str(), "messages");
  slc_release_shader();
}

class JsonOutput : public ::testing::Test {
 protected:
  void SetUp() override { unset_variable("SHADERS"); }
  void TearDown() override {
    slc_release_shader();
    unset_variable("ZARNSHADERS");
  }

  // Runs parvex --json on `requests` with `search` as ZARNSHADERS, and checks
  // each line of its output against the reader in this process.
  void check_against_reader(const fs::path& search, const std::vector<std::string>& requests) {
    ASSERT_FALSE(requests.empty());
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), requests.begin(), requests.end());
    const ProgramRun run = run_program(PARVEX_BINARY, args, dir.path(), {{"ZARNSHADERS", search.string()}});
    set_variable("ZARNSHADERS", search.string().c_str());

    std::istringstream lines(run.out);
    std::string line;
    bool all_loaded = true;
    for (const std::string& request : requests) {
      ASSERT_TRUE(std::getline(lines, line)) << "no report for " << request << "\n" << run.err;
      json report;
      ASSERT_TRUE(parse_strictly(line, report));
      expect_report_of_reader(report, request);
      all_loaded = all_loaded && report.value("loaded", false);
    }
    EXPECT_FALSE(std::getline(lines, line)) << "more reports than shaders: " << line;
    EXPECT_EQ(run.status, all_loaded ? 0 : 1) << run.err;
  }

  ScratchDir dir;
};

TEST_F(JsonOutput, EveryExampleShaderMatchesTheReader) {
  std::vector<std::string> requests;
  for (const std::string& name : names_in(EXAMPLES_DIR, ".slc")) requests.push_back(name + ".slc");
  check_against_reader(EXAMPLES_DIR, requests);
}

TEST_F(JsonOutput, EveryTestModuleMatchesTheReader) {
  check_against_reader(ZAVEDO_TEST_MODULE_DIR, names_in(ZAVEDO_TEST_MODULE_DIR, ".intelnt.slc"));
}

TEST_F(JsonOutput, EscapedTextsAndSpecialNumbersMatchTheReader) {
  check_against_reader(INSPECT_TEST_MODULE_DIR, {"oddtexts"});
}

// The escapes and the negative zero themselves, written out: a second line of
// defence should the reading above decode as leniently as the output encodes.
TEST_F(JsonOutput, TextsAreEscapedAsJsonStrings) {
  const ProgramRun run = run_program(PARVEX_BINARY, {"--json", "--param", "quote\"back\\slash", "oddtexts"}, dir.path(),
                                     {{"ZARNSHADERS", INSPECT_TEST_MODULE_DIR}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(R"("name":"odd \"name\" \\ tab\t line\n control\u0001 delete)"
                         "\x7f"
                         R"( café")"),
            std::string::npos)
      << run.out;
  EXPECT_NE(
      run.out.find(
          R"({"name":"quote\"back\\slash","type":"string","storage":"parameter","detail":"uniform",)"
          R"("array_length":0,"space":"sp\"ace\\","has_default":true,"default":"line1\nline2\ttab\u001f end\r"})"),
      std::string::npos)
      << run.out;
  const ProgramRun zero = run_program(PARVEX_BINARY, {"--json", "--param", "negative_zero", "oddtexts"}, dir.path(),
                                      {{"ZARNSHADERS", INSPECT_TEST_MODULE_DIR}});
  EXPECT_NE(zero.out.find(R"("has_default":true,"default":-0})"), std::string::npos) << zero.out;
}

TEST_F(JsonOutput, FailedLoadsReportNothingButTheirReasonFileAndMessages) {
  write_file("newer.slc", "version ZARN 2.6.0b\nsurface s\n");
  write_file("empty.slc", "");
  fs::create_directory("dir.slc");
  const ProgramRun run = run_program(PARVEX_BINARY, {"--json", "nosuch", "newer", "empty", "dir"}, dir.path());
  EXPECT_EQ(run.status, 1);
  const std::string nothing_loaded = R"("kind":null,"name":null,"argument_count":0,"arguments":[],)";
  EXPECT_EQ(run.out,
            R"({"request":"nosuch","loaded":false,"reason":"not_found","file":null,"form":null,)" + nothing_loaded +
                R"("messages":""})"
                "\n"
                R"({"request":"newer","loaded":false,"reason":"newer_version","file":"./newer.slc","form":"text",)" +
                nothing_loaded +
                R"("messages":"Shader \"./newer.slc\" was compiled by a more recent ZARN\n\tYou can only render )"
                R"(this shader with ZARN 2.6.0 or newer"})"
                "\n"
                R"({"request":"empty","loaded":false,"reason":"no_kind","file":"./empty.slc","form":"text",)" +
                nothing_loaded +
                R"("messages":""})"
                "\n"
                R"({"request":"dir","loaded":false,"reason":"not_regular_file","file":"./dir.slc","form":"text",)" +
                nothing_loaded +
                R"("messages":"parvex error: ./dir.slc is not a regular file\n"})"
                "\n");
}

}  // namespace
