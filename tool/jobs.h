// How many threads read shaders: ZAVEDO_JOBS, else the CPUs zavedo may run on.
#ifndef ZAVEDO_JOBS_H
#define ZAVEDO_JOBS_H

// The most threads zavedo starts, whatever ZAVEDO_JOBS says: more than any
// machine it runs on can use, and a bound on the memory of the shaders read
// ahead.
constexpr int max_jobs = 256;

// The value of a ZAVEDO_JOBS text, or 0 when it is not a positive decimal
// integer (no sign, no blanks); values above max_jobs give max_jobs.
int parse_jobs(const char* text);

// The CPUs this process may run on, at least 1 and at most 16: every
// shader's text passes through the one thread that writes it, which more
// readers would mostly wait for.
int default_jobs();

// The thread count for a ZAVEDO_JOBS text (null: not set): its value, else
// the default; warns on standard error when it is set but not a positive
// integer.
int jobs_of(const char* setting);

// Descriptors kept free beside the reading threads': the writer's own shader
// file, a shader module's file while it loads, and one to spare.
constexpr int descriptor_reserve = 3;

// `jobs`, or fewer, so that each reading thread can hold a shader file open
// within the process's limit on open files (RLIMIT_NOFILE; on Windows, the C
// runtime's table of descriptors), after those open now and the reserve; at
// least 1.  A run on more threads than descriptors
// would lose shaders that a serial run reads.
int jobs_within_descriptors(int jobs);

#endif  // ZAVEDO_JOBS_H
