// Golden cases of the command-line suites: each case is a directory of
// inputs and expected outputs (the layout is described in
// tests/fixtures/README.md), run in a fresh working directory and compared
// byte for byte.
#ifndef ZAVEDO_TESTS_GOLDEN_CASE_H
#define ZAVEDO_TESTS_GOLDEN_CASE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/program_runner.h"

// Byte comparison that reports the first differing offset and the lines
// around it on both sides.
::testing::AssertionResult same_bytes(const std::string& what, const std::string& expected, const std::string& actual);

// Names of the case directories under `root`, sorted.
std::vector<std::string> golden_case_names(const std::filesystem::path& root);

// Every file and directory under `root`, by its path relative to `root`: a
// file's content, or a mark for anything else.
std::map<std::string, std::string> tree_contents(const std::filesystem::path& root);

class GoldenCase {
 public:
  // The case in directory `dir`; its modules are taken from `module_dir`,
  // which also stands for @MODULES@ in its texts.
  GoldenCase(std::filesystem::path dir, std::filesystem::path module_dir);

  // Copies input/ and the listed shader modules into `work`, then makes
  // what the case's setup lines ask for.
  void prepare(const std::filesystem::path& work) const;

  // The case runs as an unprivileged user; it is to be skipped when
  // can_run_unprivileged() says no for its program.
  bool unprivileged() const;

  // The run must leave the working directory as prepare() made it.
  bool touches_nothing() const;

  // Runs `program` in `work` with the case's arguments, environment and
  // standard input.
  ProgramRun run(const std::string& program, const std::filesystem::path& work) const;

  // Checks standard output, standard error and the exit status of `run`
  // against expected/.
  void expect_streams(const ProgramRun& run) const;

  // The text of expected/`name`, or `fallback` when the case has none; on a
  // system whose texts differ, expected/`name`.`variant` where it exists.
  std::string expected(const std::string& name, const std::string& fallback) const;

 private:
  // The lines of the case file `name` (none when it is absent), with
  // @MODULES@ replaced.
  std::vector<std::string> lines_of(const std::string& name) const;
  std::string substituted(std::string text) const;

  std::filesystem::path dir_;         // the case directory
  std::filesystem::path module_dir_;  // where the built test shader modules are
};

#endif  // ZAVEDO_TESTS_GOLDEN_CASE_H
