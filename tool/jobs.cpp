/*
 * A 0 from the parser marks unusable text, which sends the run to the CPU-based default after a
 * warning.
 */
#include "tool/jobs.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int parse_jobs(const char* text) {
  if (*text == '\0') return 0;
  int jobs = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    // Capping at each digit prevents overflow on long input: 999 goes 9, 99, 256.
    jobs = std::min(jobs * 10 + (*c - '0'), max_jobs);
  }
  return jobs;
}

int default_jobs() {
  constexpr int most = 16;
  cpu_set_t allowed;
  // If both calls fail, the -1 from sysconf becomes 1 below.
  const long count =
      sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : sysconf(_SC_NPROCESSORS_ONLN);
  return count < 1 ? 1 : count > most ? most : static_cast<int>(count);
}

int jobs_of_this_run() {
  const char* setting = std::getenv("ZAVEDO_JOBS");
  if (setting == nullptr) return default_jobs();
  const int jobs = parse_jobs(setting);
  if (jobs > 0) return jobs;
  std::fprintf(stderr, "zavedo: ZAVEDO_JOBS is not a positive integer; using the default thread count\n");
  return default_jobs();
}
