// Process environment access on POSIX systems.
#include <cstdlib>

#include "parvex/platform.h"

const char* platform_getenv(const char* name) { return std::getenv(name); }
