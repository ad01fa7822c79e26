// The parvex command run end to end on hand-written cases, its standard
// output, standard error and exit status compared byte for byte.
//
// Each directory under cases/ is one case:
//   args      the command-line arguments, one per line
//   env       optional: KEY=VALUE lines added to the environment
//   modules   optional: test modules (by shader name) copied into the
//             working directory
//   input/    optional: files copied into the working directory
//   stdout, stderr, status   what the run must give
#include <gtest/gtest.h>

#include <fstream>

#include "common/program_runner.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path cases_dir = INSPECT_CASES;

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cases_dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> environment_of(const fs::path& case_dir) {
  std::map<std::string, std::string> env;
  if (!fs::exists(case_dir / "env")) return env;
  for (const std::string& line : lines_of(case_dir / "env")) {
    const std::size_t equals = line.find('=');
    env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return env;
}

void prepare_working_directory(const fs::path& case_dir, const fs::path& work) {
  if (fs::exists(case_dir / "input")) fs::copy(case_dir / "input", work, fs::copy_options::recursive);
  if (!fs::exists(case_dir / "modules")) return;
  for (const std::string& module : lines_of(case_dir / "modules")) {
    const std::string file = module + ".intelnt.slc";
    fs::copy_file(fs::path(ZAVEDO_TEST_MODULE_DIR) / file, work / file);
  }
}

std::string first_difference(const std::string& expected, const std::string& actual) {
  std::size_t offset = 0;
  while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) ++offset;
  return "first difference at byte " + std::to_string(offset) + "\n--- expected:\n" + expected + "\n--- actual:\n" +
         actual;
}

class Case : public ::testing::TestWithParam<std::string> {};

TEST_P(Case, GivesItsOutputMessagesAndStatus) {
  const fs::path case_dir = cases_dir / GetParam();
  ScratchDir dir;
  prepare_working_directory(case_dir, dir.path());
  const ProgramRun run = run_program(PARVEX_BINARY, lines_of(case_dir / "args"), dir.path(), environment_of(case_dir));

  const std::string expected_out = read_file(case_dir / "stdout");
  const std::string expected_err = read_file(case_dir / "stderr");
  EXPECT_EQ(run.out, expected_out) << "standard output, " << first_difference(expected_out, run.out);
  EXPECT_EQ(run.err, expected_err) << "standard error, " << first_difference(expected_err, run.err);
  EXPECT_EQ(std::to_string(run.status) + "\n", read_file(case_dir / "status"));
}

INSTANTIATE_TEST_SUITE_P(Inspect, Case, ::testing::ValuesIn(case_names()));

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
