// What every fuzz target shares: invariant checks and a private directory.
//
// A broken invariant prints its place and condition and aborts, so that
// libFuzzer keeps the input as a crash.  The report goes to a copy of the
// error stream taken before libFuzzer starts: runs with -close_fd_mask=2
// silence the messages of the code under test, not these reports.
#ifndef FUZZ_FUZZ_COMMON_H
#define FUZZ_FUZZ_COMMON_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline std::FILE* const fuzz_report_stream = fdopen(dup(2), "w");

[[noreturn]] inline void fuzz_check_failed(const char* condition, const char* file, int line) {
  std::FILE* out = fuzz_report_stream != nullptr ? fuzz_report_stream : stderr;
  std::fprintf(out, "\nbroken invariant at %s:%d: %s\n", file, line, condition);
  std::fflush(out);
  std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : fuzz_check_failed(#condition, __FILE__, __LINE__))

// Makes a fresh directory under $TMPDIR (else /tmp) and returns its path.
inline std::string make_private_directory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zavedo-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
  return pattern;
}

#endif  // FUZZ_FUZZ_COMMON_H
