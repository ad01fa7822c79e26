// Process environment access.
#include <cstdlib>

#include "parvex/parvex_internal.h"

const char* platform_getenv(const char* name) { return std::getenv(name); }
