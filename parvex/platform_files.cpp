// File-system presence test on POSIX systems.
#include <sys/stat.h>

#include "parvex/parvex_internal.h"

// Presence only: nothing is opened, no permission is tested, and a directory
// counts as present.
bool platform_path_exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}
