// Finding the text "param" in a block of compiled code: the one place of the
// reader that uses vector instructions.  The plain search is the reference;
// the vector search, where the processor has one, gives the same position.
#ifndef PARVEX_KEYWORD_SEARCH_H
#define PARVEX_KEYWORD_SEARCH_H

// The first "param" in [p, end), or `end`; byte by byte.
const unsigned char* find_param_plain(const unsigned char* p, const unsigned char* end);
// The same result, sixteen positions at a time with SSE2, which every x86-64
// processor has; the plain search elsewhere.
const unsigned char* find_param(const unsigned char* p, const unsigned char* end);

#endif  // PARVEX_KEYWORD_SEARCH_H
