// Standard error redirection on POSIX systems.
#include "inspect/stderr_capture.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The rewind is needed because writing left the file position at the end.
std::string read_all(std::FILE* file) {
  std::string content;
  std::rewind(file);
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) content.append(block, got);
  return content;
}

}  // namespace

std::string capture_stderr(const std::function<void()>& call) {
  // Sends out text buffered earlier, which would otherwise land in the temporary file.
  std::fflush(stderr);
  std::FILE* sink = std::tmpfile();
  const int saved = sink != nullptr ? dup(STDERR_FILENO) : -1;
  if (saved < 0 || dup2(fileno(sink), STDERR_FILENO) < 0) {
    if (saved >= 0) close(saved);
    if (sink != nullptr) std::fclose(sink);
    call();
    return "";
  }
  call();
  // Must come before the descriptor is restored, or buffered text of the call would miss the file.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string written = read_all(sink);
  std::fclose(sink);
  return written;
}
