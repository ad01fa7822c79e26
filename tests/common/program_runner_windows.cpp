// Starting a program on Windows: CreateProcessA, with its standard output
// and standard error in files.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/program_runner.h"
#include "common/scratch_dir.h"
#include "common/test_system.h"

namespace {

// The variables without which a Windows program may not find its system's
// DLLs or its temporary directory, taken from this process.
constexpr const char* system_variables[] = {"PATH", "SystemRoot", "windir", "TEMP", "TMP"};

bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

// NAME=VALUE texts, each ended by a NUL, in the order of names without
// regard to case that Windows asks for, ended by one more NUL.
std::string environment_block(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all = program_environment(env);
  for (const char* name : system_variables) {
    const char* value = std::getenv(name);
    if (value != nullptr && env.count(name) == 0) all[name] = value;
  }
  std::vector<std::string> entries;
  for (const auto& [key, value] : all) entries.push_back(key + "=" + value);
  std::sort(entries.begin(), entries.end(), less_ignoring_case);
  std::string block;
  for (const std::string& entry : entries) block += entry + '\0';
  return block + '\0';
}

// One argument as the C runtime's command-line parser takes it back:
// quoted, with a quote and the backslashes before it escaped.
std::string quoted(const std::string& argument) {
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, '\\');
  return text + '"';
}

HANDLE inheritable_file(const std::string& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Exception codes (an access violation, a stack overflow) end a program
// that did not exit on its own.
bool exited_normally(DWORD code) { return code < 0xC0000000u; }

}  // namespace

// Windows has no root to step down from: every program runs as the user
// who runs the tests.
bool can_run_unprivileged(const std::string&) { return true; }

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, const std::map<std::string, std::string>& env,
                       ChildLimits limits) {
  ProgramRun run;
  if (limits.open_files > 0) {
    run.err = "run_program: no limit on open files can be set on this system";
    return run;
  }
  const std::filesystem::path capture = make_temporary_directory("parvex-capture-");
  const std::string out_path = (capture / "stdout").string();
  const std::string err_path = (capture / "stderr").string();
  std::string command_line = quoted(program);
  for (const std::string& argument : args) command_line += " " + quoted(argument);
  std::string environment = environment_block(env);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable_file(limits.input.empty() ? "NUL" : limits.input, GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable_file(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable_file(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  const bool started = startup.hStdOutput != INVALID_HANDLE_VALUE && startup.hStdError != INVALID_HANDLE_VALUE &&
                       CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                      environment.data(), directory.string().c_str(), &startup, &process) != 0;
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code) != 0 && exited_normally(code)) run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  std::filesystem::remove_all(capture);
  return run;
}
