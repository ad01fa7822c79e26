// Each directory under the golden cases is one run of zavedo:
//   args       one command-line argument per line (absent: no arguments)
//   env        KEY=VALUE lines added to the environment
//   modules    lines "MODULE PATH": test shader module MODULE is copied to PATH
//   input/     files copied into the fresh working directory first
//   expected/  stdout, stderr, status (absent: empty, empty, 0) and any of
//              the four dialog-script files (absent: the banner alone)
// In env and expected text, @MODULES@ stands for the test module directory.
// Every case runs twice in the same directory: the second run must replace
// the files of the first.
#include <algorithm>
#include <fstream>

#include "cli/zavedo_runner.h"
#include "common/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string substituted(std::string text) {
  const std::string marker = "@MODULES@";
  for (std::size_t at; (at = text.find(marker)) != std::string::npos;)
    text.replace(at, marker.size(), ZAVEDO_TEST_MODULE_DIR);
  return text;
}

std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  if (!fs::exists(path)) return lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(substituted(line));
  return lines;
}

std::string expected_text(const fs::path& path, const std::string& fallback) {
  return fs::exists(path) ? substituted(read_file(path)) : fallback;
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(ZAVEDO_CLI_CASES)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void prepare(const fs::path& case_dir) {
  if (fs::exists(case_dir / "input")) fs::copy(case_dir / "input", ".", fs::copy_options::recursive);
  for (const std::string& line : lines_of(case_dir / "modules")) {
    const std::size_t blank = line.find(' ');
    const fs::path destination = line.substr(blank + 1);
    if (destination.has_parent_path()) fs::create_directories(destination.parent_path());
    fs::copy_file(fs::path(ZAVEDO_TEST_MODULE_DIR) / (line.substr(0, blank) + ".intelnt.slc"), destination);
  }
}

std::map<std::string, std::string> environment_of(const fs::path& case_dir) {
  std::map<std::string, std::string> env;
  for (const std::string& line : lines_of(case_dir / "env")) {
    const std::size_t equals = line.find('=');
    env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return env;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputMatches) {
  const fs::path case_dir = fs::path(ZAVEDO_CLI_CASES) / GetParam();
  const fs::path expected = case_dir / "expected";
  ScratchDir work;
  prepare(case_dir);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    const ProgramRun result = run_zavedo_in(work.path(), lines_of(case_dir / "args"), environment_of(case_dir));
    const std::vector<std::string> status = lines_of(expected / "status");
    EXPECT_EQ(result.status, status.empty() ? 0 : std::stoi(status[0]));
    EXPECT_TRUE(same_bytes("stdout", expected_text(expected / "stdout", ""), result.out));
    EXPECT_TRUE(same_bytes("stderr", expected_text(expected / "stderr", ""), result.err));
    const auto outputs = normalised_outputs(work.path());
    for (const char* name : dialog_script_files) {
      EXPECT_TRUE(same_bytes(name, expected_text(expected / name, normalised_banner), outputs.at(name)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
