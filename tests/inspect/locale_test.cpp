// Locale independence.  The reader is linked into host applications that
// call setlocale; under a locale whose decimal separator is a comma, the
// reader must read the same numbers, and the commands must write the same
// bytes, as under the C locale.  The tests skip when the locale is not
// installed, unless ZAVEDO_REQUIRE_LOCALE is set (as in CI, where
// .ci/locale.sh installs it).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "common/program_runner.h"
#include "common/scratch_dir.h"
#include "parvex/parvex.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* comma_locale = "de_DE.UTF-8";

// Everything the queries give about one argument, its floats as bits.
std::string describe(const SHADER_ARG& arg) {
  std::string text = std::string(arg.arg_name) + " " + std::to_string(arg.arg_type) + " " +
                     std::to_string(arg.storage) + " " + std::to_string(arg.detail) + " " + std::to_string(arg.flags) +
                     " " + std::to_string(arg.array_length) + " " + (arg.space != nullptr ? arg.space : "-");
  if (arg.default_value == nullptr) return text + " none";
  if (arg.arg_type == ARG_TYPE_STRING) return text + " \"" + static_cast<const char*>(arg.default_value) + "\"";
  for (float value : arg.values) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    text += " " + std::to_string(bits);
  }
  return text;
}

// What the reader gives for each of `names`, one line per argument.
std::string read_all(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    ::testing::internal::CaptureStderr();
    const int status = slc_load_shader(name.c_str());
    text += name + " " + std::to_string(status) + " " + ::testing::internal::GetCapturedStderr() + "\n";
    for (int position = 1; position <= slc_arg_count(); ++position)
      text += describe(*slc_arg_by_index(position)) + "\n";
    slc_release_shader();
  }
  return text;
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::setlocale(LC_ALL, comma_locale) == nullptr) {
      if (std::getenv("ZAVEDO_REQUIRE_LOCALE") != nullptr) FAIL() << comma_locale << " is not installed";
      GTEST_SKIP() << "locale " << comma_locale << " is not installed; .ci/locale.sh installs it";
    }
    // The locale must really be one that breaks a naive reader.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
    std::setlocale(LC_ALL, "C");
    unset_variable("SHADERS");
    set_variable("ZARNSHADERS", EXAMPLES_DIR);
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    slc_release_shader();
    unset_variable("ZARNSHADERS");
  }

  ScratchDir dir;
};

TEST_F(CommaLocale, TheReaderReadsTheSameNumbers) {
  write_file("numbers.slc",
             "version ZARN 2.5.0b\nsurface numbers\n"
             "param float a 0.5\nparam float b .25\nparam float c -1.5e3\nparam float d 1,5\n"
             "param color e 0.1 0.2 0.3\nparam float f[3] 2.75\n"
             "param matrix m 1.5 0 0 0 0 1.5 0 0 0 0 1.5 0 0.125 0.25 0.375 1\n");
  std::vector<std::string> names = shader_names_in(EXAMPLES_DIR);
  names.push_back("numbers");
  const std::string in_c = read_all(names);
  std::setlocale(LC_ALL, comma_locale);
  const std::string in_comma_locale = read_all(names);
  EXPECT_EQ(in_comma_locale, in_c);

  ASSERT_EQ(slc_load_shader("numbers"), 0);
  EXPECT_EQ(slc_arg_by_name("a")->values[0], 0.5f);
  EXPECT_EQ(slc_arg_by_name("c")->values[0], -1500.0f);
  EXPECT_EQ(slc_arg_by_name("d")->values[0], 1.0f) << "a comma ends the number";
}

// parvex takes the user's locale from the environment, as a host would.
TEST_F(CommaLocale, ParvexWritesTheSameBytes) {
  std::vector<std::string> args = shader_names_in(EXAMPLES_DIR);
  for (const bool json : {false, true}) {
    if (json) args.insert(args.begin(), "--json");
    const ProgramRun in_c = run_program(PARVEX_BINARY, args, dir.path(), {{"ZARNSHADERS", EXAMPLES_DIR}});
    const ProgramRun in_comma_locale =
        run_program(PARVEX_BINARY, args, dir.path(), {{"ZARNSHADERS", EXAMPLES_DIR}, {"LC_ALL", comma_locale}});
    EXPECT_EQ(in_c.status, 0) << in_c.err;
    EXPECT_EQ(in_comma_locale.out, in_c.out);
    EXPECT_EQ(in_comma_locale.err, in_c.err);
    EXPECT_NE(in_c.out.find("0.5"), std::string::npos);
  }
}

// The dialog scripts, apart from their time lines.
std::string dialog_scripts_without_time(const fs::path& directory) {
  std::string text;
  for (const char* file : {"RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"}) {
    std::string content = read_file(directory / file);
    const std::size_t time = content.find("# Generated: ");
    if (time != std::string::npos) content.erase(time, content.find('\n', time) - time);
    text += std::string(file) + "\n" + content;
  }
  return text;
}

TEST_F(CommaLocale, ZavedoWritesTheSameDialogScripts) {
  std::vector<std::string> args;
  for (const std::string& name : shader_names_in(EXAMPLES_DIR)) args.push_back(name + ".slc");
  fs::create_directory("c");
  fs::create_directory("comma");
  const ProgramRun in_c = run_program(ZAVEDO_BINARY, args, dir.path() / "c", {{"ZARNSHADERS", EXAMPLES_DIR}});
  const ProgramRun in_comma_locale =
      run_program(ZAVEDO_BINARY, args, dir.path() / "comma", {{"ZARNSHADERS", EXAMPLES_DIR}, {"LC_ALL", comma_locale}});
  EXPECT_EQ(in_comma_locale.status, in_c.status);
  EXPECT_EQ(in_comma_locale.out, in_c.out);
  const std::string scripts = dialog_scripts_without_time(dir.path() / "c");
  EXPECT_NE(scripts.find("0.500000"), std::string::npos);
  EXPECT_EQ(dialog_scripts_without_time(dir.path() / "comma"), scripts);
}

}  // namespace
