// The tool's system calls on POSIX systems.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tool/system.h"

bool system_ready_standard_streams(int& error) {
  // A pipe whose reading end went away makes a failed write, which is
  // reported, instead of a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // In ascending order, each open takes the lowest free number, which is the
  // one being filled.
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    if (open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) < 0) {
      error = errno;
      return false;
    }
  }
  return true;
}

int system_open_output(const char* name, bool truncate, int& error) {
  constexpr mode_t mode = 0666;  // what fopen() gives a new file, less the umask
  const int descriptor = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), mode);
  if (descriptor < 0) error = errno;
  return descriptor;
}

int system_close(int descriptor) { return close(descriptor) == 0 ? 0 : errno; }

int system_write_all(int descriptor, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(descriptor, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

int system_open_error(const char*, int error) { return error; }

bool system_is_terminal(int descriptor) { return isatty(descriptor) == 1; }

std::tm system_local_time(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

long system_processor_count() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? online : 0;
}

namespace {

// The descriptors open now, taken as the lowest free number: zavedo opens
// its own in order from the standard ones up.
long descriptors_in_use() {
  const int lowest_free = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (lowest_free < 0) return -1;
  close(lowest_free);
  return lowest_free;
}

}  // namespace

// The process's limit on open files, RLIMIT_NOFILE.
long system_descriptors_free() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= static_cast<rlim_t>(unbounded_descriptors))
    return unbounded_descriptors;
  const long in_use = descriptors_in_use();
  if (in_use < 0) return 0;
  return static_cast<long>(limit.rlim_cur) - in_use;
}
