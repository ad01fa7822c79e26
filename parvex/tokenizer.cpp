// Splits the open compiled shader text file into identifiers, numbers, quoted
// strings and single characters, with one character of lookahead and one
// token of push-back.  Character classes are fixed ASCII sets, never the
// locale's.
#include "parvex/parvex_internal.h"

namespace {

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// The next character of the file, a carriage return directly followed by a
// line feed read as that line feed, so that files written with CR LF line ends
// read like any other.  EOF at the end of the file and on a read error: both
// end the input.
int read_char(std::FILE* file) {
  if (file == nullptr) return EOF;
  const int c = getc_unlocked(file);
  if (c != '\r') return c;
  const int next = getc_unlocked(file);
  if (next == '\n') return next;
  if (next != EOF) std::ungetc(next, file);
  return c;
}

// Consumes the lookahead and appends it to `text`.
void take(std::string& text) { text.push_back(static_cast<char>(slc_get_char())); }

bool more_of(bool (*in_class)(int)) {
  return !slc_state.slc_at_end && in_class(slc_state.slc_lookahead);
}

bool lookahead_is(int c) { return !slc_state.slc_at_end && slc_state.slc_lookahead == c; }

void take_digits(std::string& text) {
  while (more_of(is_digit)) take(text);
}

// A number's shape only: [-] digits [. digits] [(E|e) [+|-] digits], every
// part after the first character possibly empty.
void scan_number(std::string& text) {
  if (slc_state.slc_lookahead == '-') take(text);
  take_digits(text);
  if (lookahead_is('.')) {
    take(text);
    take_digits(text);
  }
  if (lookahead_is('E') || lookahead_is('e')) {
    take(text);
    if (lookahead_is('-') || lookahead_is('+')) take(text);
    take_digits(text);
  }
}

bool ends_string(int c) { return c == '"' || c == '\n' || c == '\r'; }

// The characters between a double quote and the next double quote or line
// end; the closing character is consumed but not kept.  No escapes.
void scan_string(std::string& text) {
  slc_get_char();
  while (!slc_state.slc_at_end && !ends_string(slc_state.slc_lookahead)) take(text);
  if (!slc_state.slc_at_end) slc_get_char();
}

}  // namespace

void slc_reset_tokenizer() {
  ReaderState& s = slc_state;
  const int first = read_char(s.slc_file);
  s.slc_at_end = first == EOF ? 1 : 0;
  s.slc_lookahead = first == EOF ? 0 : static_cast<unsigned char>(first);
  s.slc_pushback_text.clear();
  s.slc_pushback_kind = 0;
}

int slc_peek_char() { return slc_state.slc_lookahead; }

int slc_get_char() {
  ReaderState& s = slc_state;
  const int consumed = s.slc_lookahead;
  const int next = read_char(s.slc_file);
  if (next == EOF) {
    s.slc_at_end = 1;
  } else {
    s.slc_lookahead = static_cast<unsigned char>(next);
  }
  return consumed;
}

int slc_skip_space() {
  while (is_blank(slc_state.slc_lookahead)) {
    slc_get_char();
    if (slc_state.slc_at_end) return -1;
  }
  return 0;
}

void slc_scan_word(std::string& text) {
  text.clear();
  take(text);
  while (more_of(is_word_char)) take(text);
}

void slc_unget_token(std::string_view text, int kind) {
  slc_state.slc_pushback_text.assign(text);
  slc_state.slc_pushback_kind = kind;
}

int slc_get_token(std::string& text) {
  ReaderState& s = slc_state;
  if (!s.slc_pushback_text.empty()) {
    text.swap(s.slc_pushback_text);
    s.slc_pushback_text.clear();
    return s.slc_pushback_kind;
  }
  if (s.slc_at_end || slc_skip_space() == -1) return SLC_TOKEN_NONE;
  const int c = s.slc_lookahead;
  if (is_letter(c) || c == '_') {
    slc_scan_word(text);
    return SLC_TOKEN_WORD;
  }
  text.clear();
  if (is_digit(c) || c == '-' || c == '.') {
    scan_number(text);
    return SLC_TOKEN_NUMBER;
  }
  if (c == '"') {
    scan_string(text);
    return SLC_TOKEN_STRING;
  }
  take(text);
  return c;
}
