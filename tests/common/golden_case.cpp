#include "common/golden_case.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/scratch_dir.h"
#include "common/test_system.h"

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

// One line of the case's setup file, with paths taken in `work`:
//   symlink TARGET PATH    a symbolic link (TARGET need not exist)
//   fifo PATH              a FIFO
//   directory PATH         a directory, with its parents
//   files PREFIX COUNT SUFFIX   COUNT empty files PREFIX0SUFFIX ... PREFIX<COUNT-1>SUFFIX
//   mode OCTAL PATH        the permission bits of PATH
void set_up(const fs::path& work, const std::string& line) {
  std::istringstream words(line);
  std::string what, first, second, third;
  words >> what >> first >> second >> third;
  if (what == "symlink") {
    fs::create_symlink(first, work / second);
  } else if (what == "fifo") {
    ASSERT_TRUE(make_fifo(work / first)) << line;
  } else if (what == "directory") {
    fs::create_directories(work / first);
  } else if (what == "files") {
    const int count = std::stoi(second);
    fs::create_directories((work / (first + third)).parent_path());
    for (int i = 0; i < count; ++i) std::ofstream(work / (first + std::to_string(i) + third));
  } else if (what == "mode") {
    fs::permissions(work / second, static_cast<fs::perms>(std::stoi(first, nullptr, 8)));
  } else {
    FAIL() << "unknown setup line: " << line;
  }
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

// This system's own text where the case gives one: the system's error
// texts are part of some messages.
std::string GoldenCase::expected(const std::string& name, const std::string& fallback) const {
  const std::string variant = expected_text_variant();
  const fs::path own = dir_ / "expected" / (name + "." + variant);
  if (!variant.empty() && fs::exists(own)) return substituted(read_file(own));
  const fs::path path = dir_ / "expected" / name;
  return fs::exists(path) ? substituted(read_file(path)) : fallback;
}

void GoldenCase::prepare(const fs::path& work) const {
  // Entry by entry: a directory copied into one that exists fails with
  // MinGW-w64's C++ library.
  if (fs::exists(dir_ / "input")) {
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_ / "input"))
      fs::copy(entry.path(), work / entry.path().filename(), fs::copy_options::recursive);
  }
  // "MODULE" copies MODULE.intelnt.slc into the working directory; "MODULE
  // PATH" copies it to PATH there.
  for (const std::string& line : lines_of("modules")) {
    const std::size_t blank = line.find(' ');
    const std::string file = line.substr(0, blank) + ".intelnt.slc";
    const fs::path destination = work / (blank == std::string::npos ? file : line.substr(blank + 1));
    fs::create_directories(destination.parent_path());
    fs::copy_file(module_dir_ / file, destination);
  }
  for (const std::string& line : lines_of("setup")) set_up(work, line);
  // The user nobody must be able to enter the directory and write there.
  if (unprivileged()) fs::permissions(work, fs::perms::all);
}

bool GoldenCase::unprivileged() const { return fs::exists(dir_ / "unprivileged"); }

bool GoldenCase::touches_nothing() const { return fs::exists(dir_ / "touches_nothing"); }

std::map<std::string, std::string> tree_contents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    contents[name] = entry.is_regular_file() ? read_file(entry.path()) : "(not a regular file)";
  }
  return contents;
}

ProgramRun GoldenCase::run(const std::string& program, const fs::path& work) const {
  std::map<std::string, std::string> env;
  for (const std::string& line : lines_of("env")) {
    const std::size_t equals = line.find('=');
    env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  const fs::path input = dir_ / "stdin";
  return run_program(program, lines_of("args"), work, env,
                     {.unprivileged = unprivileged(), .input = fs::exists(input) ? input.string() : ""});
}

void GoldenCase::expect_streams(const ProgramRun& run) const {
  EXPECT_TRUE(same_bytes("standard output", expected("stdout", ""), run.out));
  EXPECT_TRUE(same_bytes("standard error", expected("stderr", ""), run.err));
  EXPECT_EQ(std::to_string(run.status) + "\n", expected("status", "0\n")) << "exit status";
}
