// Runs a built program in a given directory with a controlled environment
// and captures what it writes.
#ifndef ZAVEDO_TESTS_PROGRAM_RUNNER_H
#define ZAVEDO_TESTS_PROGRAM_RUNNER_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `program` with `args` in `directory`.  The environment holds only
// PATH, LC_ALL=C, TZ=UTC, ZAVEDO_JOBS when the test has it, and `env`
// (which may override them), within `limits`.
struct ChildLimits {
  bool unprivileged = false;  // a test run as root runs the program as the user nobody
  unsigned open_files = 0;    // above 0: only the standard descriptors open, and this limit on open files
  std::string input = {};     // the file that standard input reads; empty: /dev/null
};
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, const std::map<std::string, std::string>& env = {},
                       ChildLimits limits = {});

// The environment of a program that run_program() starts: PATH, LC_ALL=C,
// TZ=UTC, ZAVEDO_JOBS when the test has it, and `env` (which may override
// them).
std::map<std::string, std::string> program_environment(const std::map<std::string, std::string>& env);

// Whether `program` can be run without the privileges of root: the tests
// do not run as root, or they can become the user nobody and nobody may
// execute it (a build under a private directory, such as one made by
// mktemp -d, is out of nobody's reach).
bool can_run_unprivileged(const std::string& program);

// The names, without ".slc", of the compiled shader text files in
// `directory`, sorted: the inputs of a run over a directory of examples.
std::vector<std::string> shader_names_in(const std::filesystem::path& directory);

#endif  // ZAVEDO_TESTS_PROGRAM_RUNNER_H
