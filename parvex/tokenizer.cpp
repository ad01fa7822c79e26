// Splits a compiled shader text into identifiers, numbers, quoted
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
#include "parvex/tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "parvex/decimal.h"
#include "parvex/keyword_search.h"
#include "parvex/number_text.h"
#include "parvex/platform.h"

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

// The next bytes of a text in memory, as many as fit a block.
std::size_t copy_from_memory(TokenizerState& s) {
  const std::size_t got = std::min(s.memory_left, TokenizerState::block_size);
  std::memcpy(s.input.get(), s.memory_next, got);
  s.memory_next += got;
  s.memory_left -= got;
  return got;
}

// The next bytes of the file, as many as fit a block.  A short read is
// followed by more, up to the size the file had when it was opened: a file
// that fits a block takes one read.  A failed read is kept in read_error and
// ends the input like the end of the file.
std::size_t read_from_file(TokenizerState& s) {
  std::size_t got = 0;
  while (got < TokenizerState::block_size && s.file_left > 0) {
    const long count = platform_read(s.fd, s.input.get() + got, TokenizerState::block_size - got, s.read_error);
    if (count <= 0) {
      s.file_left = 0;  // an error, or a file shorter than it was: its end came early
      break;
    }
    got += static_cast<std::size_t>(count);
    s.file_left -= std::min<std::uint64_t>(s.file_left, static_cast<std::uint64_t>(count));
  }
  return got;
}

// Reads the next block of input into `input`; false at its end, on a read
// error and when there is no input: all three end the input.  A carriage
// return is put after the bytes read, where the in-block path stops.
bool refill(TokenizerState& s) {
  std::size_t got = 0;
  if (s.memory_next != nullptr) {
    got = copy_from_memory(s);
  } else if (s.fd >= 0 && s.file_left > 0) {
    got = read_from_file(s);
  }
  s.input[got] = '\r';
  s.input_next = s.input.get();
  s.input_end = s.input.get() + got;
  return got > 0;
}

inline bool input_left(TokenizerState& s) { return s.input_next != s.input_end || refill(s); }

// The character after a carriage return: a line feed that directly follows
// it stands for the pair; anything else stays unread.
int after_carriage_return(TokenizerState& s) {
  if (input_left(s) && *s.input_next == '\n') {
    ++s.input_next;
    return '\n';
  }
  return '\r';
}

// The next character of the file, a carriage return directly followed by a
// line feed read as that line feed, so that files written with CR LF line ends
// read like any other.  EOF at the end of the input.
inline int read_char(TokenizerState& s) {
  if (!input_left(s)) return EOF;
  const int c = *s.input_next++;
  return c != '\r' ? c : after_carriage_return(s);
}

// Consumes the lookahead: the file's next character takes its place or, at
// the end of the file, at_end is set and the lookahead stays as it was.
inline void advance(TokenizerState& s) {
  const int next = read_char(s);
  if (next == EOF) {
    s.at_end = true;
  } else {
    s.lookahead = static_cast<unsigned char>(next);
  }
}

// Consumes the lookahead and puts it into `sink`.
template <typename Sink>
void take(TokenizerState& s, Sink& sink) {
  sink.put(s.lookahead);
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
inline void take_while(TokenizerState& s, Sink& sink, InClass in_class) {
  int last = s.lookahead;
  const unsigned char* run = s.input_next;
  if (run != s.input.get() && run != nullptr && run[-1] == last) {
    --run;
  } else {
    sink.put(last);
  }
  for (;;) {
    const unsigned char* p = s.input_next;
    while (p != s.input_end && in_class(*p)) ++p;
    if (p != run) {
      sink.put_run(run, static_cast<std::size_t>(p - run));
      last = p[-1];
    }
    if (p != s.input_end && *p != '\r') {
      s.lookahead = *p;
      s.input_next = p + 1;
      return;
    }
    s.input_next = p;
    const int next = read_char(s);
    if (next == EOF) {
      s.at_end = true;
      s.lookahead = static_cast<unsigned char>(last);
      return;
    }
    if (!in_class(next)) {
      s.lookahead = static_cast<unsigned char>(next);
      return;
    }
    sink.put(next);
    last = next;
    run = s.input_next;
  }
}

// Consumes blanks; -1 as soon as the end of the input is reached doing so.
inline int skip_blanks(TokenizerState& s) {
  if (!is_blank(s.lookahead)) return 0;
  for (;;) {
    const unsigned char* p = s.input_next;
    while (p != s.input_end && is_blank(*p)) ++p;
    if (p != s.input_end && *p != '\r') {
      s.lookahead = *p;
      s.input_next = p + 1;
      return 0;
    }
    if (p != s.input_next) {
      s.lookahead = p[-1];
      s.input_next = p;
    }
    const int next = read_char(s);
    if (next == EOF) {
      s.at_end = true;
      return -1;
    }
    s.lookahead = static_cast<unsigned char>(next);
    if (!is_blank(next)) return 0;
  }
}

// With a line feed in the lookahead, between tokens, consumes the whole lines
// after it in the current block that cannot hold a declaration keyword, and
// leaves the line feed that ends the last of them in the lookahead.  A line
// feed always ends a token and is consumed with it or as a blank, so every
// line is split into tokens afresh, and a token whose text is "param" or
// "oparam" has "param" among its line's bytes: a line without them is
// skipped unread.  The line that holds them, and a line that runs past the
// block, are left to the scans.
void skip_keywordless_lines(TokenizerState& s) {
  const unsigned char* const start = s.input_next;
  const unsigned char* const end = s.input_end;
  const unsigned char* keyword = find_param(start, end);
  const void* line_end = memrchr(start, '\n', static_cast<std::size_t>(keyword - start));
  if (line_end != nullptr) s.input_next = static_cast<const unsigned char*>(line_end) + 1;
}

// A cursor for the number grammar over the character reader: the lookahead
// is the next character, and taking it puts it into the sink.
template <typename Sink>
struct StreamCursor {
  TokenizerState& s;
  Sink& sink;
  int peek() const { return s.at_end ? -1 : s.lookahead; }
  void take() { ::take(s, sink); }
};

template <typename Sink>
void scan_number(TokenizerState& s, Sink& sink) {
  StreamCursor<Sink> in{s, sink};
  DecimalParts unused;
  scan_decimal(in, unused, false);
}

// The characters between a double quote and the next double quote or line
// end; the closing character is consumed but not kept.  No escapes.
template <typename Sink>
void scan_string(TokenizerState& s, Sink& sink) {
  advance(s);
  if (!s.at_end && !ends_string(s.lookahead)) take_while(s, sink, in_string);
  if (!s.at_end) advance(s);
}

// Scans the token at the lookahead, which is no blank, into `sink` and
// returns its kind.  Expects the input not to be at its end.
template <typename Sink>
inline int scan_token(TokenizerState& s, Sink& sink) {
  const int c = s.lookahead;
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

// The in-block path of get_token().  Most tokens, with the blanks before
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

// Where the number token at `p` ends, its value's parts gathered on the way.
// The block's closing carriage return fails every test of the grammar, as
// the line feed it might stand for would.  Inline, so that the parts stay in
// registers up to their conversion.
[[gnu::always_inline]] inline const unsigned char* number_end(const unsigned char* p, DecimalParts& parts) {
  SentinelCursor in{p};
  scan_decimal(in, parts, false);
  return in.p;
}

// Ends the in-block path: the token's text is [first, last), `next` the new
// lookahead; -1, with the state untouched, when the lookahead is not in the
// block or may be the first of a CR LF pair: both are a carriage return.
int deliver(TokenizerState& s, std::string_view& text, int kind, const unsigned char* first, const unsigned char* last,
            const unsigned char* next) {
  if (*next == '\r') return -1;
  text = std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first));
  s.lookahead = *next;
  s.input_next = next + 1;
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
int get_token_in_block(TokenizerState& s, std::string_view& text, ScannedValue& scanned) {
  const unsigned char* p = s.input_next;
  // The lookahead is the byte before input_next, unless it is a carriage
  // return that ended the previous block or no block is held.
  if (p == nullptr || p == s.input.get() || p[-1] != s.lookahead) return -1;
  --p;
  while (is_blank(*p)) ++p;
  if (*p == '\r') return -1;
  if constexpr (expected == Expected::number) {
    if (starts_number(*p)) {
      DecimalParts parts;
      const unsigned char* last = number_end(p, parts);
      const int kind = deliver(s, text, SLC_TOKEN_NUMBER, p, last, last);
      scanned.converted = kind != -1 && short_value(parts, scanned.value);
      return kind;
    }
  }
  if (starts_word(*p)) {
    const unsigned char* last = word_end(p);
    return deliver(s, text, SLC_TOKEN_WORD, p, last, last);
  }
  if (starts_number(*p)) {
    DecimalParts parts;  // no value is wanted here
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
// token_text.  Out of line, so that the common path keeps a small frame.
[[gnu::cold]] int get_token_by_scans(TokenizerState& s, std::string_view& text) {
  if (skip_blanks(s) == -1) return SLC_TOKEN_NONE;
  s.token_text.clear();
  TextSink sink{s.token_text};
  const int kind = scan_token(s, sink);
  text = s.token_text;
  return kind;
}

// The pushed-back token and a token built by the scans are kept in
// token_text, apart from the push-back slot, so that pushing back the
// text just delivered copies it from another string.
template <Expected expected>
int next_token(TokenizerState& s, std::string_view& text, ScannedValue& scanned) {
  if (!s.pushback_text.empty()) {
    s.token_text.assign(s.pushback_text);
    s.pushback_text.clear();
    text = s.token_text;
    return s.pushback_kind;
  }
  if (s.at_end) return SLC_TOKEN_NONE;
  const int kind = get_token_in_block<expected>(s, text, scanned);
  return kind != -1 ? kind : get_token_by_scans(s, text);
}

}  // namespace

void Tokenizer::start() {
  if (s_.input == nullptr) s_.input = std::make_unique<unsigned char[]>(TokenizerState::block_size + 1);
  s_.input_next = s_.input_end = nullptr;
  s_.read_error = 0;
  s_.pushback_text.clear();
  s_.pushback_kind = 0;
  const int first = read_char(s_);
  s_.at_end = first == EOF;
  s_.lookahead = first == EOF ? 0 : static_cast<unsigned char>(first);
}

void Tokenizer::reset(int fd, std::uint64_t size) {
  s_.fd = fd;
  s_.file_left = size;
  s_.memory_next = nullptr;
  s_.memory_left = 0;
  start();
}

void Tokenizer::reset(const char* data, std::size_t size) {
  s_.fd = -1;
  s_.file_left = 0;
  s_.memory_next = data != nullptr ? data : "";
  s_.memory_left = data != nullptr ? size : 0;
  start();
}

void Tokenizer::drop_input() {
  s_.input_next = s_.input_end = nullptr;
  s_.fd = -1;
  s_.file_left = 0;
  s_.memory_next = nullptr;
  s_.memory_left = 0;
  s_.at_end = true;
}

int Tokenizer::get_char() {
  const int consumed = s_.lookahead;
  advance(s_);
  return consumed;
}

void Tokenizer::unget_token(std::string_view text, int kind) {
  s_.pushback_text.assign(text);
  s_.pushback_kind = kind;
}

int Tokenizer::get_token(std::string_view& text) {
  ScannedValue unused;
  return next_token<Expected::word>(s_, text, unused);
}

// A token that ends the input has no text, and so the value 0.
int Tokenizer::get_value_token(std::string_view& text, float& value) {
  ScannedValue scanned;
  const int kind = next_token<Expected::number>(s_, text, scanned);
  if (scanned.converted) {
    value = scanned.value;
  } else {
    value = kind == SLC_TOKEN_NONE ? 0.0f : slc_text_to_float(text);
  }
  return kind;
}

int Tokenizer::skip_to_declaration(std::string_view& text) {
  TokenizerState& s = s_;
  for (;;) {
    if (!s.pushback_text.empty()) {
      const int kind = get_token(text);
      if (text == "param" || text == "oparam") return kind;
    } else {
      if (s.lookahead == '\n' && !s.at_end) skip_keywordless_lines(s);
      if (s.at_end || skip_blanks(s) == -1) return SLC_TOKEN_NONE;
      KeywordSink sink;
      const int kind = scan_token(s, sink);
      if (sink.is_declaration_keyword()) {
        text = sink.length == 5 ? "param" : "oparam";
        return kind;
      }
    }
    if (s.at_end) return SLC_TOKEN_NONE;
  }
}
