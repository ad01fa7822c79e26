// The tool's system calls on Windows, through the C runtime's descriptors.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "tool/system.h"

// The runtime gives every process its standard descriptors, an invalid one
// for a stream without a handle, and never hands their numbers to files; a
// closed pipe fails the write with EPIPE.  Left in text mode, the streams
// would turn each LF into CR LF.  A stream without a handle refuses the mode
// and stays without one, which is no failure.
bool system_ready_standard_streams(int&) {
  for (std::FILE* stream : {stdout, stderr}) {
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
  }
  return true;
}

int system_open_output(const char* name, bool truncate, int& error) {
  const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : _O_APPEND);
  const int descriptor = _open(name, flags, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) error = system_open_error(name, errno);
  return descriptor;
}

int system_close(int descriptor) { return _close(descriptor) == 0 ? 0 : errno; }

int system_write_all(int descriptor, const char* text, std::size_t length) {
  while (length > 0) {
    const unsigned int part = length > INT_MAX ? INT_MAX : static_cast<unsigned int>(length);
    const int written = _write(descriptor, text, part);
    if (written < 0) return errno;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Windows refuses to open a directory with EACCES.
int system_open_error(const char* path, int error) {
  const DWORD attributes = GetFileAttributesA(path);
  const bool directory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return error == EACCES && directory ? EISDIR : error;
}

bool system_is_terminal(int descriptor) { return _isatty(descriptor) != 0; }

std::tm system_local_time(std::time_t when) {
  std::tm local{};
  localtime_s(&local, &when);
  return local;
}

long system_processor_count() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return 0;
  return std::popcount(static_cast<std::uintptr_t>(process));
}

namespace {

// The runtime's table of descriptors has a fixed size: 2048 in msvcrt.dll,
// the smallest of the Microsoft runtimes (the UCRT has 8192).
constexpr long runtime_descriptors = 2048;

// The descriptors open now, taken as the lowest free number, which the
// runtime gives to the next open.
long descriptors_in_use() {
  const int lowest_free = _open("NUL", _O_RDONLY | _O_NOINHERIT);
  if (lowest_free < 0) return -1;
  _close(lowest_free);
  return lowest_free;
}

}  // namespace

long system_descriptors_free() {
  const long in_use = descriptors_in_use();
  if (in_use < 0) return 0;
  return runtime_descriptors - in_use;
}
