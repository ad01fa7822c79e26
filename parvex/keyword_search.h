// Finding the text "param" in a block of compiled code: the one place of the
// reader that uses vector instructions.  The plain search is the reference;
// the vector search, where the processor has one, gives the same position.
#ifndef PARVEX_KEYWORD_SEARCH_H
#define PARVEX_KEYWORD_SEARCH_H

// The first "param" in [p, end), or `end`; byte by byte.
const unsigned char* find_param_plain(const unsigned char* p, const unsigned char* end);
// The same result, thirty-two positions at a time where the processor has
// AVX2, sixteen where it has SSE2; the plain search elsewhere.
const unsigned char* find_param(const unsigned char* p, const unsigned char* end);

// The vector searches that find_param() chooses from, where they are built,
// so that the tests can check each against the plain search.
#if defined(__SSE2__)
const unsigned char* find_param_sse2(const unsigned char* p, const unsigned char* end);
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
bool find_param_avx2_available();  // whether this processor runs find_param_avx2()
const unsigned char* find_param_avx2(const unsigned char* p, const unsigned char* end);
#endif

#endif  // PARVEX_KEYWORD_SEARCH_H
