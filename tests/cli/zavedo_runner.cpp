#include "cli/zavedo_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "common/scratch_dir.h"

const char* const dialog_script_files[4] = {"RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"};

const char* const normalised_banner =
    "# Houdini RenderMan Dialog Script generated automatically\n"
    "# by zarnds. Contact zavedo-dev@zavedo.org\n"
    "# Generated: @TIME@\n"
    "\n";

namespace {

std::vector<std::string> environment_of(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = {{"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}, {"TZ", "UTC"}};
  for (const auto& [key, value] : env) all[key] = value;
  std::vector<std::string> entries;
  for (const auto& [key, value] : all) entries.push_back(key + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

RunResult run_zavedo_in(const std::filesystem::path& directory, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env) {
  const std::filesystem::path capture = std::filesystem::temp_directory_path() /
                                        ("zavedo-capture-" + std::to_string(getpid()));
  std::filesystem::create_directories(capture);
  const std::string out_path = (capture / "stdout").string();
  const std::string err_path = (capture / "stderr").string();

  std::vector<std::string> argv_texts = {ZAVEDO_BINARY};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = environment_of(env);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  RunResult result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::filesystem::remove_all(capture);
  return result;
}

std::map<std::string, std::string> normalised_outputs(const std::filesystem::path& directory) {
  static const std::regex time_line(
      "# Generated: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
      "[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  std::map<std::string, std::string> outputs;
  std::string first_time_line;
  for (const char* name : dialog_script_files) {
    std::string content = read_file(directory / name);
    const std::size_t start = content.find("# Generated: ");
    const std::size_t end = content.find('\n', start);
    if (start == std::string::npos || end == std::string::npos) {
      ADD_FAILURE() << name << " has no time line";
      outputs[name] = content;
      continue;
    }
    const std::string line = content.substr(start, end + 1 - start);
    EXPECT_TRUE(std::regex_match(line, time_line)) << name << ": " << line;
    if (first_time_line.empty()) first_time_line = line;
    EXPECT_EQ(line, first_time_line) << name << " has another time than " << dialog_script_files[0];
    content.replace(start, line.size(), "# Generated: @TIME@\n");
    outputs[name] = content;
  }
  return outputs;
}

namespace {

std::string lines_around(const std::string& text, std::size_t offset) {
  std::size_t begin = offset;
  for (int lines = 0; begin > 0 && lines < 3; --begin) lines += text[begin - 1] == '\n';
  std::size_t end = offset;
  for (int lines = 0; end < text.size() && lines < 3; ++end) lines += text[end] == '\n';
  return text.substr(begin, end - begin);
}

}  // namespace

::testing::AssertionResult same_bytes(const std::string& what, const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t offset = 0;
  while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) ++offset;
  return ::testing::AssertionFailure() << what << " differs at byte " << offset << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << ")\n--- expected:\n"
                                       << lines_around(expected, offset) << "\n--- actual:\n"
                                       << lines_around(actual, offset) << "\n---";
}
