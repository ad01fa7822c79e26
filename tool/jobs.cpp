#include "tool/jobs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

int parse_jobs(const char* text) {
  if (*text == '\0') return 0;
  int jobs = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    jobs = std::min(jobs * 10 + (*c - '0'), max_jobs);
  }
  return jobs;
}

int default_jobs() {
  constexpr int most = 16;
  cpu_set_t allowed;
  const long count =
      sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : count > most ? most : static_cast<int>(count);
}

int jobs_of(const char* setting) {
  if (setting == nullptr) return default_jobs();
  const int jobs = parse_jobs(setting);
  if (jobs > 0) return jobs;
  std::fprintf(stderr, "zavedo: ZAVEDO_JOBS is not a positive integer; using the default thread count\n");
  return default_jobs();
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

int jobs_within_descriptors(int jobs) {
  rlimit limit{};
  if (jobs <= 1 || getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return jobs;
  const long in_use = descriptors_in_use();
  if (in_use < 0) return 1;
  const long left = static_cast<long>(limit.rlim_cur) - in_use - descriptor_reserve;
  return static_cast<int>(std::clamp<long>(left, 1, jobs));
}
