// Starting a program on POSIX systems: fork and execve.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/program_runner.h"
#include "common/scratch_dir.h"
#include "common/test_system.h"

namespace {

std::vector<std::string> environment_of(const std::map<std::string, std::string>& env) {
  std::vector<std::string> entries;
  for (const auto& [key, value] : program_environment(env)) entries.push_back(key + "=" + value);
  return entries;
}

// The pointers lead into the strings of `texts`, which must outlive the result and stay unchanged;
// the closing null is how execve finds the end of a list.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: root becomes the user nobody, other users stay themselves.
bool drop_privileges() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  // Groups and group ID change while the process is still root; after setuid it could no longer
  // change them.
  return nobody != nullptr && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

}  // namespace

bool can_run_unprivileged(const std::string& program) {
  if (geteuid() != 0) return true;
  const pid_t child = fork();
  // The switch is tried in a child because it cannot be undone, so the tests keep their root
  // privileges. _exit skips the exit handlers and stream buffers copied from the parent.
  if (child == 0) _exit(drop_privileges() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& directory, const std::map<std::string, std::string>& env,
                       ChildLimits limits) {
  const std::filesystem::path capture = make_temporary_directory("parvex-capture-");
  const std::string out_path = (capture / "stdout").string();
  const std::string err_path = (capture / "stderr").string();

  std::vector<std::string> argv_texts = {program};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts = environment_of(env);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);

  const pid_t child = fork();
  if (child == 0) {
    // Opened before chdir, so a relative input path counts from the test's own current directory,
    // not from `directory`.
    const int in = open(limits.input.empty() ? "/dev/null" : limits.input.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(directory.c_str()) != 0) {
      _exit(126);
    }
    // Comes after the opens: mkdtemp gives the capture directory to its owner alone, so nobody
    // could not create files there.
    if (limits.unprivileged && !drop_privileges()) _exit(125);
    if (limits.open_files > 0) {
      const rlimit limit{limits.open_files, limits.open_files};
      // Lowering the limit closes nothing, so inherited descriptors go first. With open_files 8,
      // numbers 3 to 7 remain for the program.
      if (close_range(3, ~0U, 0) != 0 || setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
    }
    // Returns only on failure, which the parent then sees as status 127.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  // A failed fork or a death by signal leaves the status at -1.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  std::filesystem::remove_all(capture);
  return run;
}
