/*
 * Turns a case directory into a program run and its checks. The working directory is filled first,
 * then the program runs there with the case's arguments and environment, and last its streams and
 * status are compared with the expected texts. Case texts that are read as lines or as expected
 * output have the module marker replaced on the way.
 */
#include "common/golden_case.h"

#include <algorithm>
#include <fstream>

#include "common/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view module_marker = "@MODULES@";

// Up to three lines of `text` on each side of `offset`.
std::string lines_around(const std::string& text, std::size_t offset) {
  // Each loop stops once it has taken in its third line feed: for offset 8 in "a\nb\nc\nd\ne",
  // begin ends at 3, on the line feed before c. An offset equal to the text's size is valid.
  std::size_t begin = offset;
  for (int lines = 0; begin > 0 && lines < 3; --begin) lines += text[begin - 1] == '\n';
  std::size_t end = offset;
  for (int lines = 0; end < text.size() && lines < 3; ++end) lines += text[end] == '\n';
  return text.substr(begin, end - begin);
}

}  // namespace

::testing::AssertionResult same_bytes(const std::string& what, const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // When one text is a prefix of the other, the offset ends at the shorter length.
  std::size_t offset = 0;
  while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) ++offset;
  return ::testing::AssertionFailure() << what << " differs at byte " << offset << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << ")\n--- expected:\n"
                                       << lines_around(expected, offset) << "\n--- actual:\n"
                                       << lines_around(actual, offset) << "\n---";
}

std::vector<std::string> golden_case_names(const fs::path& root) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  // A directory_iterator gives its entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

GoldenCase::GoldenCase(fs::path dir, fs::path module_dir) : dir_(std::move(dir)), module_dir_(std::move(module_dir)) {}

std::string GoldenCase::substituted(std::string text) const {
  // Each search starts again at the front, so the module directory's path must not contain the
  // marker itself, or the loop would not end.
  for (std::size_t at; (at = text.find(module_marker)) != std::string::npos;) {
    text.replace(at, module_marker.size(), module_dir_.string());
  }
  return text;
}

std::vector<std::string> GoldenCase::lines_of(const std::string& name) const {
  std::vector<std::string> lines;
  std::ifstream in(dir_ / name);
  // An empty line is kept, so in args it becomes an empty argument.
  for (std::string line; std::getline(in, line);) lines.push_back(substituted(line));
  return lines;
}

std::string GoldenCase::expected(const std::string& name, const std::string& fallback) const {
  const fs::path path = dir_ / "expected" / name;
  return fs::exists(path) ? substituted(read_file(path)) : fallback;
}

void GoldenCase::prepare(const fs::path& work) const {
  if (fs::exists(dir_ / "input")) fs::copy(dir_ / "input", work, fs::copy_options::recursive);
  // "MODULE" copies MODULE.intelnt.slc into the working directory; "MODULE
  // PATH" copies it to PATH there.
  for (const std::string& line : lines_of("modules")) {
    // With "variant lib0/v.slc", variant.intelnt.slc is copied to lib0/v.slc; without a blank,
    // substr takes the whole line as the module name.
    const std::size_t blank = line.find(' ');
    const std::string file = line.substr(0, blank) + ".intelnt.slc";
    const fs::path destination = work / (blank == std::string::npos ? file : line.substr(blank + 1));
    fs::create_directories(destination.parent_path());
    // Without copy options this throws when the destination exists, so a module cannot silently
    // replace a file from input/.
    fs::copy_file(module_dir_ / file, destination);
  }
}

ProgramRun GoldenCase::run(const std::string& program, const fs::path& work) const {
  std::map<std::string, std::string> env;
  for (const std::string& line : lines_of("env")) {
    // Only the first equals sign splits the line: A=b=c sets A to b=c.
    const std::size_t equals = line.find('=');
    env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return run_program(program, lines_of("args"), work, env);
}

void GoldenCase::expect_streams(const ProgramRun& run) const {
  EXPECT_TRUE(same_bytes("standard output", expected("stdout", ""), run.out));
  EXPECT_TRUE(same_bytes("standard error", expected("stderr", ""), run.err));
  EXPECT_EQ(std::to_string(run.status) + "\n", expected("status", "0\n")) << "exit status";
}
