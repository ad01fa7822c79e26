// Collecting what a call writes to standard error, so that the reader's
// messages (some of which end without a line feed) can be passed on whole.
#ifndef PARVEX_INSPECT_STDERR_CAPTURE_H
#define PARVEX_INSPECT_STDERR_CAPTURE_H

#include <functional>
#include <string>

// Runs `call` with standard error sent to a temporary file and returns what
// it wrote.  When no temporary file can be made, the call writes to standard
// error directly and the result is empty.
std::string capture_stderr(const std::function<void()>& call);

#endif  // PARVEX_INSPECT_STDERR_CAPTURE_H
