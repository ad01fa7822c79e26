/*
 * The renderer support library: a scoped hash symbol table, a string pool, a
 * dictionary of RenderMan parameter declarations, the standard RenderMan
 * tokens, and 4x4 matrix and 3-vector math.  Include this one header to use
 * any of it.
 *
 * It is a C++ library and may throw as C++ does: an allocation that fails
 * (a pooled text, a table's buckets, the standard containers inside)
 * throws std::bad_alloc out of the call that needed it.  Nothing here
 * catches it: catch it where your program can go on.  The pool's and the
 * dictionary's tables, made before main, are outside a program's reach: a
 * failure there ends the program before it starts.
 */
#ifndef SUPPORT_SUPPORT_H
#define SUPPORT_SUPPORT_H

#include "support/declarations.h"
#include "support/matrix.h"
#include "support/ri_tokens.h"
#include "support/string_pool.h"
#include "support/symbol_table.h"

#endif
