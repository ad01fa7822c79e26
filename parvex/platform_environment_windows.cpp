// Process environment access on Windows.  The process's own environment is
// read, not the C runtime's copy of it, which a library built with another
// runtime does not change, and which cannot be given a variable set to the
// empty text: an empty ZARNSHADERS is a search path of no directories, as on
// POSIX systems, and keeps SHADERS from being read.
#include <windows.h>

#include "parvex/platform.h"

namespace {

// The longest value Windows holds, with its terminator.
constexpr DWORD value_room = 32768;

}  // namespace

// Into a buffer of the thread's own, sized once: a load allocates nothing
// for it.
const char* platform_getenv(const char* name) {
  thread_local char value[value_room];
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetEnvironmentVariableA(name, value, value_room);
  if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
  if (length >= value_room) return nullptr;
  value[length] = '\0';
  return value;
}
