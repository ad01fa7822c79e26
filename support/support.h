/*
 * The renderer support library: a scoped hash symbol table, a string pool, a
 * dictionary of RenderMan parameter declarations, the standard RenderMan
 * tokens, and 4x4 matrix and 3-vector math.  Include this one header to use
 * any of it.
 */
#ifndef SUPPORT_SUPPORT_H
#define SUPPORT_SUPPORT_H

#include "support/declarations.h"
#include "support/matrix.h"
#include "support/ri_tokens.h"
#include "support/string_pool.h"
#include "support/symbol_table.h"

#endif
