#include "parvex/keyword_search.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define PARVEX_KEYWORD_SEARCH_AVX2 1
#endif

const unsigned char* find_param_plain(const unsigned char* p, const unsigned char* end) {
  for (; end - p >= 5; ++p) {
    if (std::memcmp(p, "param", 5) == 0) return p;
  }
  return end;
}

namespace {

// The first "param" among the positions of `starts` (bit i: "pa" at p + i),
// or nullptr.  Unused where the target has no SSE2 (a plain i686 build).
[[maybe_unused]] const unsigned char* first_param(const unsigned char* p, const unsigned char* end, unsigned starts) {
  for (; starts != 0; starts &= starts - 1) {
    const unsigned char* candidate = p + std::countr_zero(starts);
    if (end - candidate >= 5 && std::memcmp(candidate, "param", 5) == 0) return candidate;
  }
  return nullptr;
}

}  // namespace

#if defined(__SSE2__)

// Compares sixteen positions at a time with "pa", the start of every
// "param"; most blocks of compiled code hold few such pairs.
const unsigned char* find_param_sse2(const unsigned char* p, const unsigned char* end) {
  const __m128i first = _mm_set1_epi8('p'), second = _mm_set1_epi8('a');
  for (; end - p > 16; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const unsigned starts = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
    if (const unsigned char* found = first_param(p, end, starts)) return found;
  }
  return find_param_plain(p, end);
}

#endif

#if defined(PARVEX_KEYWORD_SEARCH_AVX2)

bool find_param_avx2_available() { return __builtin_cpu_supports("avx2"); }

// The same comparison, thirty-two positions at a time.
__attribute__((target("avx2"))) const unsigned char* find_param_avx2(const unsigned char* p, const unsigned char* end) {
  const __m256i first = _mm256_set1_epi8('p'), second = _mm256_set1_epi8('a');
  for (; end - p > 32; p += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const unsigned starts = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second))));
    if (const unsigned char* found = first_param(p, end, starts)) return found;
  }
  return find_param_sse2(p, end);
}

const unsigned char* find_param(const unsigned char* p, const unsigned char* end) {
  static const bool wide = find_param_avx2_available();
  return wide ? find_param_avx2(p, end) : find_param_sse2(p, end);
}

#elif defined(__SSE2__)

const unsigned char* find_param(const unsigned char* p, const unsigned char* end) { return find_param_sse2(p, end); }

#else

const unsigned char* find_param(const unsigned char* p, const unsigned char* end) { return find_param_plain(p, end); }

#endif
