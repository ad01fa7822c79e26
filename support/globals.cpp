// The library's module-level state, in one file so that the language fixes the
// order of construction: C++ builds the objects of one translation unit in the
// order of their definitions and destroys them in reverse.  The zero matrix
// comes first (constant-initialised, before any dynamic initialisation).

#include "matrix.h"

constinit Matrix4 zero_matrix(0.0f);
