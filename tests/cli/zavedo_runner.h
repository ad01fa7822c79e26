// Runs the built zavedo in a given directory with a controlled environment
// and compares what it wrote, byte for byte, with expected text.
#ifndef ZAVEDO_TESTS_ZAVEDO_RUNNER_H
#define ZAVEDO_TESTS_ZAVEDO_RUNNER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/program_runner.h"

// Runs zavedo with `args` in `directory`.  The environment holds only PATH,
// LC_ALL=C, TZ=UTC, ZAVEDO_JOBS when the test has it, and `env`; with
// `open_files`, under that limit on open files (see run_program()).
inline ProgramRun run_zavedo_in(const std::filesystem::path& directory, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env = {}, unsigned open_files = 0) {
  return run_program(ZAVEDO_BINARY, args, directory, env, {.open_files = open_files});
}

// The four dialog-script files, in the order zavedo creates them.
extern const char* const dialog_script_files[4];

// Checks that the banner time line of every output file has the fixed shape
// and is the same in all four, then gives the files' contents with that line
// replaced by "# Generated: @TIME@".
std::map<std::string, std::string> normalised_outputs(const std::filesystem::path& directory);

// The four-line banner with the normalised time line.
extern const char* const normalised_banner;

// Checks that a run's standard output and standard error, and its four
// files as normalised_outputs() gives them, are byte for byte another's.
void expect_same_output(const ProgramRun& expected, const std::map<std::string, std::string>& expected_outputs,
                        const ProgramRun& actual, const std::map<std::string, std::string>& actual_outputs);

#endif  // ZAVEDO_TESTS_ZAVEDO_RUNNER_H
