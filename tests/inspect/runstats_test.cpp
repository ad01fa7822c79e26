// parvex --runstats: each report gains its load time, and nothing else
// changes.  The times themselves vary from run to run, so only their form is
// checked: the output with the time lines and fields taken out must be the
// output of the same run without --runstats, byte for byte.
#include <gtest/gtest.h>

#include <regex>

#include "common/program_runner.h"
#include "common/scratch_dir.h"

namespace {

struct RunstatsCase {
  const char* what;
  std::vector<std::string> args;  // before --runstats and the shader names
  std::regex time;                // one load time, as the report gives it
};

// The shaders of every run: text files, a module, one that fails to load and
// one that is not found.
const std::vector<std::string> shaders = {"plastic", "spotlight.slc", "fullshader", "badkind", "nosuch"};

// `text` without its load times; `count` is set to the number taken out.
std::string without_times(const std::string& text, const std::regex& time, std::ptrdiff_t& count) {
  count = std::distance(std::sregex_iterator(text.begin(), text.end(), time), std::sregex_iterator());
  return std::regex_replace(text, time, "");
}

TEST(Runstats, EachReportEndsWithItsLoadTimeAndIsOtherwiseUnchanged) {
  const RunstatsCase cases[] = {
      {"text", {}, std::regex("  load time: (0|[1-9][0-9]*)\\.[0-9]{3} ms\n(?=[^ ]|$)")},
      {"json", {"--json"}, std::regex(",\"load_time_ms\":(0|[1-9][0-9]*)\\.[0-9]{3}(?=\\}\n)")},
  };
  ScratchDir dir;
  const std::map<std::string, std::string> env = {
      {"ZARNSHADERS", std::string(EXAMPLES_DIR) + ":" + ZAVEDO_TEST_MODULE_DIR}};
  for (const RunstatsCase& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<std::string> plain_args = test.args;
    plain_args.insert(plain_args.end(), shaders.begin(), shaders.end());
    std::vector<std::string> timed_args = test.args;
    timed_args.push_back("--runstats");
    timed_args.insert(timed_args.end(), shaders.begin(), shaders.end());

    const ProgramRun plain = run_program(PARVEX_BINARY, plain_args, dir.path(), env);
    const ProgramRun timed = run_program(PARVEX_BINARY, timed_args, dir.path(), env);
    std::ptrdiff_t times = 0;
    EXPECT_EQ(without_times(timed.out, test.time, times), plain.out);
    EXPECT_EQ(times, static_cast<std::ptrdiff_t>(shaders.size())) << timed.out;
    EXPECT_EQ(timed.err, plain.err);
    EXPECT_EQ(timed.status, 1);
    EXPECT_EQ(plain.status, 1);
  }
}

TEST(Runstats, IsNamedInTheHelp) {
  ScratchDir dir;
  const ProgramRun help = run_program(PARVEX_BINARY, {"--help"}, dir.path());
  EXPECT_NE(help.out.find("\n  --runstats     give the time each shader's search and load took\n"), std::string::npos)
      << help.out;
}

}  // namespace
