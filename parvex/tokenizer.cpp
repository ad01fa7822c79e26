// Splits the open compiled shader text file into identifiers, numbers, quoted
// strings and single characters, with one character of lookahead and one
// token of push-back.  Character classes are fixed ASCII sets, never the
// locale's.
//
// Code sections of megabytes are skipped up to the next declaration keyword,
// so the scans are the reader's inner loop.  The file is read in large blocks
// that the scans work on in place.  Each scan is written once and fed to a
// sink: the text sink builds the token's text, the keyword sink keeps only
// what is needed to tell the declaration keywords, so that skipping splits the
// file exactly as reading does.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "parvex/parvex_internal.h"

namespace {

// Character classes, one bit each, looked up by byte value.
enum : unsigned char {
  LETTER = 1,
  DIGIT = 2,
  UNDERSCORE = 4,
  BLANK = 8,        // space, horizontal tab, line feed; not carriage return
  STRING_END = 16,  // double quote, line feed, carriage return
};

constexpr std::array<unsigned char, 256> make_classes() {
  std::array<unsigned char, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= LETTER;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= LETTER;
  for (int c = '0'; c <= '9'; ++c) classes[c] |= DIGIT;
  classes['_'] |= UNDERSCORE;
  classes[' '] |= BLANK;
  classes['\t'] |= BLANK;
  classes['\n'] |= BLANK | STRING_END;
  classes['"'] |= STRING_END;
  classes['\r'] |= STRING_END;
  return classes;
}

constexpr std::array<unsigned char, 256> classes = make_classes();

inline bool is_in(int c, unsigned char class_bits) {
  return (classes[static_cast<unsigned char>(c)] & class_bits) != 0;
}
inline bool is_letter(int c) { return is_in(c, LETTER); }
inline bool is_digit(int c) { return is_in(c, DIGIT); }
inline bool is_blank(int c) { return is_in(c, BLANK); }
inline bool ends_string(int c) { return is_in(c, STRING_END); }

// The classes that take_while() scans, as types of their own so that each
// scan is compiled with its test inline.
constexpr auto in_word = [](int c) { return is_in(c, LETTER | DIGIT | UNDERSCORE); };
constexpr auto in_digits = [](int c) { return is_in(c, DIGIT); };
constexpr auto in_string = [](int c) { return !is_in(c, STRING_END); };

// Builds the token's text.
struct TextSink {
  std::string& text;
  void put(int c) { text.push_back(static_cast<char>(c)); }
  void put_run(const unsigned char* run, std::size_t length) {
    text.append(reinterpret_cast<const char*>(run), length);
  }
};

// Keeps the first characters of a token, enough to tell whether its text is
// "param" or "oparam", and its length.
struct KeywordSink {
  char head[6];
  std::size_t length = 0;

  void put(int c) {
    if (length < sizeof head) head[length] = static_cast<char>(c);
    ++length;
  }
  void put_run(const unsigned char* run, std::size_t run_length) {
    if (length < sizeof head) std::memcpy(head + length, run, std::min(run_length, sizeof head - length));
    length += run_length;
  }
  bool is_declaration_keyword() const {
    return (length == 5 && std::memcmp(head, "param", 5) == 0) || (length == 6 && std::memcmp(head, "oparam", 6) == 0);
  }
};

// Reads the next block of the file into slc_input; false at its end, on a
// read error and when no file is open: all three end the input.  The stream
// has no buffer, and a read gives fewer bytes than asked for only at the end
// or on an error, so testing its flags first spares a last read of nothing.
// A carriage return is put after the bytes read, where the in-block path
// stops.
bool refill(ReaderState& s) {
  if (s.slc_file == nullptr || std::feof(s.slc_file) || std::ferror(s.slc_file)) return false;
  const std::size_t got = std::fread(s.slc_input, 1, ReaderState::slc_block_size, s.slc_file);
  s.slc_input[got] = '\r';
  s.slc_input_next = s.slc_input;
  s.slc_input_end = s.slc_input + got;
  return got > 0;
}

inline bool input_left(ReaderState& s) { return s.slc_input_next != s.slc_input_end || refill(s); }

// The character after a carriage return: a line feed that directly follows
// it stands for the pair; anything else stays unread.
int after_carriage_return(ReaderState& s) {
  if (input_left(s) && *s.slc_input_next == '\n') {
    ++s.slc_input_next;
    return '\n';
  }
  return '\r';
}

// The next character of the file, a carriage return directly followed by a
// line feed read as that line feed, so that files written with CR LF line ends
// read like any other.  EOF at the end of the input.
inline int read_char(ReaderState& s) {
  if (!input_left(s)) return EOF;
  const int c = *s.slc_input_next++;
  return c != '\r' ? c : after_carriage_return(s);
}

// Consumes the lookahead: the file's next character takes its place or, at
// the end of the file, slc_at_end is set and the lookahead stays as it was.
inline void advance(ReaderState& s) {
  const int next = read_char(s);
  if (next == EOF) {
    s.slc_at_end = 1;
  } else {
    s.slc_lookahead = static_cast<unsigned char>(next);
  }
}

// Consumes the lookahead and puts it into `sink`.
template <typename Sink>
void take(ReaderState& s, Sink& sink) {
  sink.put(s.slc_lookahead);
  advance(s);
}

// Consumes the lookahead and every following character of `in_class`, putting
// them into `sink`.  A run inside the current block goes to the sink at once,
// together with the lookahead when the byte before the run holds its value
// (as it does unless a lone carriage return ended the previous block).  A
// carriage return, which is in none of the classes scanned here, and the end
// of the block take the one-character path.  Expects the input not to be at
// its end.
template <typename Sink, typename InClass>
inline void take_while(ReaderState& s, Sink& sink, InClass in_class) {
  int last = s.slc_lookahead;
  const unsigned char* run = s.slc_input_next;
  if (run != s.slc_input && run != nullptr && run[-1] == last) {
    --run;
  } else {
    sink.put(last);
  }
  for (;;) {
    const unsigned char* p = s.slc_input_next;
    while (p != s.slc_input_end && in_class(*p)) ++p;
    if (p != run) {
      sink.put_run(run, static_cast<std::size_t>(p - run));
      last = p[-1];
    }
    if (p != s.slc_input_end && *p != '\r') {
      s.slc_lookahead = *p;
      s.slc_input_next = p + 1;
      return;
    }
    s.slc_input_next = p;
    const int next = read_char(s);
    if (next == EOF) {
      s.slc_at_end = 1;
      s.slc_lookahead = static_cast<unsigned char>(last);
      return;
    }
    if (!in_class(next)) {
      s.slc_lookahead = static_cast<unsigned char>(next);
      return;
    }
    sink.put(next);
    last = next;
    run = s.slc_input_next;
  }
}

// Consumes blanks; -1 as soon as the end of the input is reached doing so.
inline int skip_blanks(ReaderState& s) {
  if (!is_blank(s.slc_lookahead)) return 0;
  for (;;) {
    const unsigned char* p = s.slc_input_next;
    while (p != s.slc_input_end && is_blank(*p)) ++p;
    if (p != s.slc_input_end && *p != '\r') {
      s.slc_lookahead = *p;
      s.slc_input_next = p + 1;
      return 0;
    }
    if (p != s.slc_input_next) {
      s.slc_lookahead = p[-1];
      s.slc_input_next = p;
    }
    const int next = read_char(s);
    if (next == EOF) {
      s.slc_at_end = 1;
      return -1;
    }
    s.slc_lookahead = static_cast<unsigned char>(next);
    if (!is_blank(next)) return 0;
  }
}

// The first "param" in [p, end), or `end`.  SSE2 compares sixteen positions
// at a time with "pa", the start of every "param"; most blocks of compiled
// code hold few such pairs.
const unsigned char* find_keyword(const unsigned char* p, const unsigned char* end) {
  const __m128i first = _mm_set1_epi8('p'), second = _mm_set1_epi8('a');
  for (; end - p > 16; p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    unsigned starts = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
    for (; starts != 0; starts &= starts - 1) {
      const unsigned char* candidate = p + __builtin_ctz(starts);
      if (end - candidate >= 5 && std::memcmp(candidate, "param", 5) == 0) return candidate;
    }
  }
  for (; end - p >= 5; ++p) {
    if (std::memcmp(p, "param", 5) == 0) return p;
  }
  return end;
}

// With a line feed in the lookahead, between tokens, consumes the whole lines
// after it in the current block that cannot hold a declaration keyword, and
// leaves the line feed that ends the last of them in the lookahead.  A line
// feed always ends a token and is consumed with it or as a blank, so every
// line is split into tokens afresh, and a token whose text is "param" or
// "oparam" has "param" among its line's bytes: a line without them is
// skipped unread.  The line that holds them, and a line that runs past the
// block, are left to the scans.
void skip_keywordless_lines(ReaderState& s) {
  const unsigned char* const start = s.slc_input_next;
  const unsigned char* const end = s.slc_input_end;
  const unsigned char* keyword = find_keyword(start, end);
  const void* line_end = memrchr(start, '\n', static_cast<std::size_t>(keyword - start));
  if (line_end != nullptr) s.slc_input_next = static_cast<const unsigned char*>(line_end) + 1;
}

bool lookahead_is(const ReaderState& s, int c) { return !s.slc_at_end && s.slc_lookahead == c; }

template <typename Sink>
void take_digits(ReaderState& s, Sink& sink) {
  if (!s.slc_at_end && is_digit(s.slc_lookahead)) take_while(s, sink, in_digits);
}

// A number's shape only: [-] digits [. digits] [(E|e) [+|-] digits], every
// part after the first character possibly empty.
template <typename Sink>
void scan_number(ReaderState& s, Sink& sink) {
  if (s.slc_lookahead == '-') take(s, sink);
  take_digits(s, sink);
  if (lookahead_is(s, '.')) {
    take(s, sink);
    take_digits(s, sink);
  }
  if (lookahead_is(s, 'E') || lookahead_is(s, 'e')) {
    take(s, sink);
    if (lookahead_is(s, '-') || lookahead_is(s, '+')) take(s, sink);
    take_digits(s, sink);
  }
}

// The characters between a double quote and the next double quote or line
// end; the closing character is consumed but not kept.  No escapes.
template <typename Sink>
void scan_string(ReaderState& s, Sink& sink) {
  advance(s);
  if (!s.slc_at_end && !ends_string(s.slc_lookahead)) take_while(s, sink, in_string);
  if (!s.slc_at_end) advance(s);
}

// Scans the token at the lookahead, which is no blank, into `sink` and
// returns its kind.  Expects the input not to be at its end.
template <typename Sink>
inline int scan_token(ReaderState& s, Sink& sink) {
  const int c = s.slc_lookahead;
  if (is_letter(c) || c == '_') {
    take_while(s, sink, in_word);
    return SLC_TOKEN_WORD;
  }
  if (is_digit(c) || c == '-' || c == '.') {
    scan_number(s, sink);
    return SLC_TOKEN_NUMBER;
  }
  if (c == '"') {
    scan_string(s, sink);
    return SLC_TOKEN_STRING;
  }
  take(s, sink);
  return c;
}

// The in-block path of slc_get_token.  Most tokens, with the blanks before
// them and the character after them, lie inside the current block and hold
// no carriage return, and such a token can be found by pointer alone.  The
// helpers below return where a token that starts at `p` ends, that is, the
// position of the character that would become the lookahead.  The block is
// followed by a carriage return (see refill()), which is in no class scanned
// here, so the scans stop at the block's end without testing for it, and one
// test for a carriage return at the new lookahead sends both a token that
// reaches the end and one that may end in a CR LF pair to the scans.

const unsigned char* word_end(const unsigned char* p) {
  ++p;
  while (in_word(*p)) ++p;
  return p;
}

// The parts of a number token that its value needs, gathered while it is
// scanned, as slc_text_to_float() would read them from its text.
struct NumberParts {
  bool negative = false;
  std::uint64_t integer = 0;  // all its digits as one integer; wraps beyond 19 digits, which are refused
  int digits = 0;
  int fraction_digits = 0;
  long exponent = 0;  // clamped: only its sign matters once it is this large

  // The value by the exact short path; false when that path does not apply.
  bool value(float& result) const {
    return slc_decimal_to_float(integer, digits, exponent - fraction_digits, negative, result);
  }
};

// Scans the digits at `p` into `integer` and `digits`.  The sums are kept in
// locals: the bytes read are chars, which may alias the parts, so sums kept
// in the parts would be stored again after every digit.
inline const unsigned char* digits_end(const unsigned char* p, std::uint64_t& integer, int& digits) {
  std::uint64_t value = integer;
  const unsigned char* const first = p;
  for (;; ++p) {
    const unsigned digit = *p - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  integer = value;
  digits += static_cast<int>(p - first);
  return p;
}

// The number shape of scan_number().  Each test for an optional part looks
// at one byte; a carriage return there fails the test as the line feed it
// might stand for would.  Inline, so that the parts stay in registers up to
// their conversion.
[[gnu::always_inline]] inline const unsigned char* number_end(const unsigned char* p, NumberParts& parts) {
  std::uint64_t integer = 0;
  int digits = 0;
  const bool negative = *p == '-';
  p += negative;
  p = digits_end(p, integer, digits);
  int fraction_digits = 0;
  if (*p == '.') {
    const int integer_digits = digits;
    p = digits_end(p + 1, integer, digits);
    fraction_digits = digits - integer_digits;
  }
  long exponent = 0;
  if (*p == 'E' || *p == 'e') {
    ++p;
    bool negative_exponent = false;
    if (*p == '-' || *p == '+') negative_exponent = *p++ == '-';
    for (; is_digit(*p); ++p) {
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative_exponent) exponent = -exponent;
  }
  parts = NumberParts{negative, integer, digits, fraction_digits, exponent};
  return p;
}

// Ends the in-block path: the token's text is [first, last), `next` the new
// lookahead; -1, with the state untouched, when the lookahead is not in the
// block or may be the first of a CR LF pair: both are a carriage return.
int deliver(ReaderState& s, std::string_view& text, int kind, const unsigned char* first, const unsigned char* last,
            const unsigned char* next) {
  if (*next == '\r') return -1;
  text = std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first));
  s.slc_lookahead = *next;
  s.slc_input_next = next + 1;
  return kind;
}

bool starts_word(unsigned char c) { return is_in(c, LETTER | UNDERSCORE); }
bool starts_number(unsigned char c) { return is_digit(c) || c == '-' || c == '.'; }

// Which kind of token the caller expects, so that its test comes first: the
// same token results either way, but the branch that tells the kind is then
// one the processor can foresee at each place of the loader.
enum class Expected { word, number };

// The value of a number token, where the value getter could convert it
// while scanning it.
struct ScannedValue {
  float value = 0;
  bool converted = false;
};

// Delivers the token at the lookahead when it lies wholly in the block (see
// above): points `text` at it in the block, sets the lookahead as the scans
// would and returns the kind; -1 when it does not, leaving the state
// untouched.  Expects the input not to be at its end.
template <Expected expected>
int get_token_in_block(ReaderState& s, std::string_view& text, ScannedValue& scanned) {
  const unsigned char* p = s.slc_input_next;
  // The lookahead is the byte before slc_input_next, unless it is a carriage
  // return that ended the previous block or no block is held.
  if (p == nullptr || p == s.slc_input || p[-1] != s.slc_lookahead) return -1;
  --p;
  while (is_blank(*p)) ++p;
  if (*p == '\r') return -1;
  if constexpr (expected == Expected::number) {
    if (starts_number(*p)) {
      NumberParts parts;
      const unsigned char* last = number_end(p, parts);
      const int kind = deliver(s, text, SLC_TOKEN_NUMBER, p, last, last);
      scanned.converted = kind != -1 && parts.value(scanned.value);
      return kind;
    }
  }
  if (starts_word(*p)) {
    const unsigned char* last = word_end(p);
    return deliver(s, text, SLC_TOKEN_WORD, p, last, last);
  }
  if (starts_number(*p)) {
    NumberParts parts;  // no value is wanted here
    const unsigned char* last = number_end(p, parts);
    return deliver(s, text, SLC_TOKEN_NUMBER, p, last, last);
  }
  if (*p == '"') {
    const unsigned char* first = p + 1;
    const unsigned char* last = first;
    while (!ends_string(*last)) ++last;
    // The closing character is consumed; a carriage return there may be the
    // first of a pair, or the block's end.
    if (*last == '\r') return -1;
    return deliver(s, text, SLC_TOKEN_STRING, first, last, last + 1);
  }
  return deliver(s, text, *p, p, p + 1, p + 1);
}

// A token that the in-block path leaves: built by the scans in
// slc_token_text.  Out of line, so that the common path keeps a small frame.
[[gnu::cold]] int get_token_by_scans(ReaderState& s, std::string_view& text) {
  if (skip_blanks(s) == -1) return SLC_TOKEN_NONE;
  s.slc_token_text.clear();
  TextSink sink{s.slc_token_text};
  const int kind = scan_token(s, sink);
  text = s.slc_token_text;
  return kind;
}

// The pushed-back token and a token built by the scans are kept in
// slc_token_text, apart from the push-back slot, so that pushing back the
// text just delivered copies it from another string.
template <Expected expected>
int get_token(std::string_view& text, ScannedValue& scanned) {
  ReaderState& s = slc_state;
  if (!s.slc_pushback_text.empty()) {
    s.slc_token_text.assign(s.slc_pushback_text);
    s.slc_pushback_text.clear();
    text = s.slc_token_text;
    return s.slc_pushback_kind;
  }
  if (s.slc_at_end) return SLC_TOKEN_NONE;
  const int kind = get_token_in_block<expected>(s, text, scanned);
  return kind != -1 ? kind : get_token_by_scans(s, text);
}

}  // namespace

void slc_reset_tokenizer() {
  ReaderState& s = slc_state;
  slc_drop_input();
  const int first = read_char(s);
  s.slc_at_end = first == EOF ? 1 : 0;
  s.slc_lookahead = first == EOF ? 0 : static_cast<unsigned char>(first);
  s.slc_pushback_text.clear();
  s.slc_pushback_kind = 0;
}

void slc_drop_input() { slc_state.slc_input_next = slc_state.slc_input_end = nullptr; }

int slc_peek_char() { return slc_state.slc_lookahead; }

int slc_get_char() {
  ReaderState& s = slc_state;
  const int consumed = s.slc_lookahead;
  advance(s);
  return consumed;
}

int slc_skip_space() { return skip_blanks(slc_state); }

void slc_scan_word(std::string& text) {
  text.clear();
  TextSink sink{text};
  take_while(slc_state, sink, in_word);
}

void slc_unget_token(std::string_view text, int kind) {
  slc_state.slc_pushback_text.assign(text);
  slc_state.slc_pushback_kind = kind;
}

int slc_get_token(std::string_view& text) {
  ScannedValue unused;
  return get_token<Expected::word>(text, unused);
}

// A token that ends the input has no text, and so the value 0.
int slc_get_value_token(std::string_view& text, float& value) {
  ScannedValue scanned;
  const int kind = get_token<Expected::number>(text, scanned);
  if (scanned.converted) {
    value = scanned.value;
  } else {
    value = kind == SLC_TOKEN_NONE ? 0.0f : slc_text_to_float(text);
  }
  return kind;
}

int slc_skip_to_declaration(std::string_view& text) {
  ReaderState& s = slc_state;
  for (;;) {
    if (!s.slc_pushback_text.empty()) {
      const int kind = slc_get_token(text);
      if (text == "param" || text == "oparam") return kind;
    } else {
      if (s.slc_lookahead == '\n' && !s.slc_at_end) skip_keywordless_lines(s);
      if (s.slc_at_end || skip_blanks(s) == -1) return SLC_TOKEN_NONE;
      KeywordSink sink;
      const int kind = scan_token(s, sink);
      if (sink.is_declaration_keyword()) {
        text = sink.length == 5 ? "param" : "oparam";
        return kind;
      }
    }
    if (s.slc_at_end) return SLC_TOKEN_NONE;
  }
}
