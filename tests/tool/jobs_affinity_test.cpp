// The default thread count under a changed CPU affinity: Linux only.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

#include "tool/jobs.h"

namespace {

TEST(DefaultJobs, CountsTheCpusThisProcessMayRunOn) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(default_jobs(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(default_jobs(), std::min(CPU_COUNT(&allowed), 16));
}

}  // namespace
