// zavedo run on the golden cases of tests/fixtures/cli (layout in
// tests/fixtures/README.md).  Besides its streams and status, each case
// gives the four dialog-script files; one it does not give must hold the
// banner alone.  Every case runs twice in the same directory: the second run
// must replace the files of the first; a case that touches nothing must
// leave the working directory as it was.
#include "cli/zavedo_runner.h"
#include "common/golden_case.h"
#include "common/scratch_dir.h"

namespace {

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatches) {
  const GoldenCase golden(std::filesystem::path(ZAVEDO_CLI_CASES) / GetParam(), ZAVEDO_TEST_MODULE_DIR);
  // The build tree may lie in a directory that only its owner can enter:
  // a case run as another user runs a copy of the program from one that
  // everyone can.
  ScratchDir bin;
  std::string program = ZAVEDO_BINARY;
  if (golden.unprivileged()) {
    std::filesystem::permissions(bin.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    program = (bin.path() / "zavedo").string();
    std::filesystem::copy_file(ZAVEDO_BINARY, program);
    if (!can_run_unprivileged(program)) GTEST_SKIP() << "cannot run zavedo as an unprivileged user";
  }
  ScratchDir work;
  golden.prepare(work.path());
  const auto prepared = tree_contents(work.path());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    golden.expect_streams(golden.run(program, work.path()));
    if (golden.touches_nothing()) {
      EXPECT_EQ(tree_contents(work.path()), prepared);
      continue;
    }
    const auto outputs = normalised_outputs(work.path());
    for (const char* name : dialog_script_files) {
      EXPECT_TRUE(same_bytes(name, golden.expected(name, normalised_banner), outputs.at(name)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(golden_case_names(ZAVEDO_CLI_CASES)),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
