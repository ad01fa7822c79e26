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
// (which may override them).  With `open_files` above 0, the program starts
// with only its standard descriptors open and that limit on open files
// (RLIMIT_NOFILE).
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, const std::map<std::string, std::string>& env = {},
                       unsigned open_files = 0);

#endif  // ZAVEDO_TESTS_PROGRAM_RUNNER_H
