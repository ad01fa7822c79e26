// The library's module-level state, in one file so that the language fixes the
// order of construction: C++ builds the objects of one translation unit in the
// order of their definitions and destroys them in reverse.  The zero matrix
// comes first (constant-initialised, before any dynamic initialisation), then
// the string pool, then the declaration dictionary, which is therefore
// destroyed before the pool.  Neither table's construction or destruction
// uses the other.

#include "support/declarations.h"
#include "support/matrix.h"
#include "support/string_pool.h"

constinit Matrix4 zero_matrix(0.0f);

// 12289 and 5003 are primes, so keys spread over the chains whatever their
// common factors.
SymbolTable string_pool(12289);
StringBlock* string_blocks = nullptr;
std::int32_t string_pool_bytes = 0;

DeclarationTable declaration_table(5003);
std::int32_t declaration_bytes = 0;
