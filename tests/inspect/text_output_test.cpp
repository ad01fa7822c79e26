// The parvex command run end to end: its golden cases (tests/fixtures/inspect,
// layout in tests/fixtures/README.md) and its usage messages, standard
// output, standard error and exit status compared byte for byte.
#include <gtest/gtest.h>

#include "common/golden_case.h"
#include "common/program_runner.h"
#include "common/scratch_dir.h"

namespace {

class Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Case, GivesItsOutputMessagesAndStatus) {
  const GoldenCase golden(std::filesystem::path(INSPECT_CASES) / GetParam(), ZAVEDO_TEST_MODULE_DIR);
  ScratchDir dir;
  golden.prepare(dir.path());
  golden.expect_streams(golden.run(PARVEX_BINARY, dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Inspect, Case, ::testing::ValuesIn(golden_case_names(INSPECT_CASES)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

struct UsageError {
  std::vector<std::string> args;
  const char* problem;
};

TEST(Usage, ErrorsNameTheProblemAndExitWithTwo) {
  const UsageError errors[] = {
      {{}, "no shader name given"},
      {{"--json"}, "no shader name given"},
      {{"-x", "plastic"}, "unknown option '-x'"},
      {{"--params", "Ks", "plastic"}, "unknown option '--params'"},
      {{"--json=yes", "plastic"}, "unknown option '--json=yes'"},
      {{"plastic", "-p"}, "option '-p' needs an argument"},
      {{"plastic", "--param"}, "option '--param' needs an argument"},
  };
  ScratchDir dir;
  for (const UsageError& error : errors) {
    SCOPED_TRACE(error.problem);
    const ProgramRun run = run_program(PARVEX_BINARY, error.args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("parvex: ") + error.problem + "\nTry 'parvex --help' for more information.\n");
  }
}

TEST(Usage, VersionAndHelpGoToStandardOutput) {
  ScratchDir dir;
  const ProgramRun version = run_program(PARVEX_BINARY, {"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "parvex " PARVEX_VERSION_TEXT "\n");
  EXPECT_EQ(version.err, "");
  for (const char* option : {"-h", "--help"}) {
    // Help wins over everything else on the line, even a usage error after it.
    const ProgramRun help = run_program(PARVEX_BINARY, {option, "--bogus"}, dir.path());
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.out.rfind("Usage: parvex [options] NAME...\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
  }
}

}  // namespace
