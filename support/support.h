/*
 * The renderer support library: a scoped hash symbol table, a string pool, a
 * dictionary of RenderMan parameter declarations, the standard RenderMan
 * tokens, and 4x4 matrix and 3-vector math.  Include this one header to use
 * any of it.
 */
#ifndef SUPPORT_SUPPORT_H
#define SUPPORT_SUPPORT_H

#include "declarations.h"
#include "matrix.h"
#include "ri_tokens.h"
#include "string_pool.h"
#include "symbol_table.h"

#endif
