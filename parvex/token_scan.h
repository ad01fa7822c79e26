// The token rules over bytes in memory, written once: where the token at a
// position begins and ends, its kind and its text.  The tokenizer drives
// them over its block.
//
// The bytes scanned are followed by two carriage returns, which no rule
// takes into a word, a number, a blank or a string, so every loop below is a
// plain pointer walk without an end test.  A carriage return followed by a
// line feed reads as that line feed, so that files written with CR LF line
// ends read like any other; a lone one is a token of its own.
#ifndef PARVEX_TOKEN_SCAN_H
#define PARVEX_TOKEN_SCAN_H

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "parvex/decimal.h"
#include "parvex/platform.h"

// Token kinds: a single character that is none of the first three is a token
// of its own, whose kind is its byte value.
enum {
  SLC_TOKEN_NONE = -1,    // end of input
  SLC_TOKEN_WORD = 65,    // identifier
  SLC_TOKEN_NUMBER = 49,  // number, unconverted
  SLC_TOKEN_STRING = 34,  // text between double quotes
};

namespace slc_scan {

// Character classes, one bit each, looked up by byte value; fixed ASCII sets,
// never the locale's.
enum : unsigned char {
  LETTER = 1,
  DIGIT = 2,
  UNDERSCORE = 4,
  BLANK = 8,        // space, horizontal tab, line feed; not carriage return
  STRING_END = 16,  // double quote, line feed, carriage return
  NUMBER_START = 32,
  WORD = LETTER | DIGIT | UNDERSCORE,  // what an identifier goes on with
};

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= LETTER;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= LETTER;
  for (int c = '0'; c <= '9'; ++c) classes[c] |= DIGIT | NUMBER_START;
  classes['-'] |= NUMBER_START;
  classes['.'] |= NUMBER_START;
  classes['_'] |= UNDERSCORE;
  classes[' '] |= BLANK;
  classes['\t'] |= BLANK;
  classes['\n'] |= BLANK | STRING_END;
  classes['"'] |= STRING_END;
  classes['\r'] |= STRING_END;
  return classes;
}

inline constexpr std::array<unsigned char, 256> classes = make_classes();

inline bool is_in(unsigned char c, unsigned char class_bits) { return (classes[c] & class_bits) != 0; }

// Whether a token's text is `word`: a comparison of a length known when
// compiling, which needs no library call.
template <std::size_t size>
bool spells(std::string_view text, const char (&word)[size]) {
  return text.size() == size - 1 && std::memcmp(text.data(), word, size - 1) == 0;
}

// Whether the bytes at `p` are `word`, a word of letters, and end a word
// there; the bytes must be in the block, the one after the word included.
inline bool word_at(const unsigned char* p, std::string_view word) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (p[i] != static_cast<unsigned char>(word[i])) return false;
  }
  return !is_in(p[word.size()], WORD);
}

// A line feed, or a carriage return directly followed by one: two bytes.
inline bool is_line_pair(const unsigned char* p) { return p[0] == '\r' && p[1] == '\n'; }

// The first byte at or after `p` that is no blank.
inline const unsigned char* skip_blanks(const unsigned char* p) {
  for (;;) {
    while (is_in(*p, BLANK)) ++p;
    if (!is_line_pair(p)) return p;
    p += 2;
  }
}

// The end of the word whose first byte, a letter or underscore, is at `first`.
inline const unsigned char* word_end(const unsigned char* first) {
  const unsigned char* last = first + 1;
  while (is_in(*last, WORD)) ++last;
  return last;
}

// One token, found in place; scan() sets every field.
struct Token {
  int kind;                    // SLC_TOKEN_NONE: only blanks up to the end
  const unsigned char* first;  // where the token begins, its opening quote included
  std::string_view text;       // the token's text; empty for SLC_TOKEN_NONE
  const unsigned char* next;   // what follows it: the new lookahead
  float value;                 // slc_text_to_float(text), when has_value
  bool has_value;              // a number token whose value the short conversion took
};

// The token at the first byte after `p` that is no blank, in the bytes up to
// `end`.  A token that reaches `end`, or whose next byte is the last before
// it, may go on beyond the bytes held: the caller tells by `next`.
PARVEX_ALWAYS_INLINE Token scan(const unsigned char* p, const unsigned char* end) {
  Token token;
  p = skip_blanks(p);
  token.first = p;
  token.value = 0;
  token.has_value = false;
  if (p == end) {
    token.kind = SLC_TOKEN_NONE;
    token.text = {};
    token.next = p;
    return token;
  }
  const unsigned char* last;
  if (is_in(*p, LETTER | UNDERSCORE)) {
    token.kind = SLC_TOKEN_WORD;
    last = token.next = word_end(p);
  } else if (is_in(*p, NUMBER_START)) {
    token.kind = SLC_TOKEN_NUMBER;
    SentinelCursor in{p};
    DecimalParts parts;
    scan_decimal(in, parts, false);
    token.has_value = short_value(parts, token.value);
    last = token.next = in.p;
  } else if (*p == '"') {
    token.kind = SLC_TOKEN_STRING;
    last = ++p;
    while (!is_in(*last, STRING_END)) ++last;
    // The closing character is consumed with the string.
    token.next = last + (is_line_pair(last) ? 2 : 1);
  } else {
    token.kind = *p;
    last = token.next = p + 1;
  }
  token.text = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(last - p));
  return token;
}

// Whether a token scanned in bytes up to `end` is known whole: the byte after
// it is there and, if it is a carriage return, so is the byte that tells
// whether a line feed follows.  When nothing follows `end` (`is_last`), the
// stop bytes tell that.
inline bool is_whole(const Token& token, const unsigned char* end, bool is_last) {
  return token.kind != SLC_TOKEN_NONE && (end - token.next >= 2 || (is_last && token.next < end));
}

}  // namespace slc_scan

#endif  // PARVEX_TOKEN_SCAN_H
