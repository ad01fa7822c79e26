/*
 * Turns a setting's text or the processor count into a thread count, and cuts a count to the free
 * descriptors.
 */
#include "tool/jobs.h"

#include <algorithm>
#include <cstdio>

#include "tool/system.h"

int parse_jobs(const char* text) {
  if (*text == '\0') return 0;
  int jobs = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    // Capping at each digit keeps the sum within 2569, so long texts cannot overflow: "300" goes
    // 3, 30, 256.
    jobs = std::min(jobs * 10 + (*c - '0'), max_jobs);
  }
  return jobs;
}

int default_jobs() {
  constexpr long most = 16;
  return static_cast<int>(std::clamp(system_processor_count(), 1L, most));
}

int jobs_of(const char* setting) {
  if (setting == nullptr) return default_jobs();
  const int jobs = parse_jobs(setting);
  if (jobs > 0) return jobs;
  std::fprintf(stderr, "zavedo: ZAVEDO_JOBS is not a positive integer; using the default thread count\n");
  return default_jobs();
}

int jobs_within_descriptors(int jobs) {
  // The clamp below needs an upper bound, jobs, no less than 1.
  if (jobs <= 1) return jobs;
  const long free = system_descriptors_free();
  if (free == unbounded_descriptors) return jobs;
  return static_cast<int>(std::clamp<long>(free - descriptor_reserve, 1, jobs));
}
