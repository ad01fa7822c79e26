// Checks the reader's tokenizer against a plain one: a character-at-a-time
// scanner over the stream, written straight from the token rules, with no
// blocks, runs or skipping.  Random inputs of every character class, line
// ends of both kinds and lengths that cross the tokenizer's read blocks are
// consumed by a random mix of the tokenizer's operations; after each one the
// results, the lookahead and the end flag must agree.  Any change to the
// tokenizer's speed must keep this check passing.
#include "checks/tokenizer_agreement.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "parvex/number_text.h"
#include "parvex/tokenizer.h"

namespace {

// The plain tokenizer: the token rules, one getc at a time.
class PlainTokenizer {
 public:
  explicit PlainTokenizer(std::FILE* file) : file_(file) {
    const int first = read_char();
    at_end = first == EOF;
    lookahead = first == EOF ? 0 : first;
  }

  int get_char() {
    const int consumed = lookahead;
    const int next = read_char();
    if (next == EOF) {
      at_end = true;
    } else {
      lookahead = next;
    }
    return consumed;
  }

  bool take_char(int c) {
    if (at_end || lookahead != c) return false;
    get_char();
    return true;
  }

  // A token read and, when its text is none of `words`, put back by
  // rewinding the file; blanks before the end of the input stay read.
  int take_word_of(const std::string_view* words, int count) {
    const long position = std::ftell(file_);
    const int saved_lookahead = lookahead;
    const bool saved_at_end = at_end;
    std::string text;
    if (get_token(text) == SLC_TOKEN_NONE) return -1;
    for (int i = 0; i < count; ++i) {
      if (text == words[i]) return i;
    }
    std::fseek(file_, position, SEEK_SET);
    lookahead = saved_lookahead;
    at_end = saved_at_end;
    return -1;
  }

  int get_token(std::string& text) {
    if (at_end) return SLC_TOKEN_NONE;
    while (is_blank(lookahead)) {
      get_char();
      if (at_end) return SLC_TOKEN_NONE;
    }
    text.clear();
    const int c = lookahead;
    if (is_letter(c) || c == '_') {
      take(text);
      while (more(is_word)) take(text);
      return SLC_TOKEN_WORD;
    }
    if (is_digit(c) || c == '-' || c == '.') {
      if (c == '-') take(text);
      while (more(is_digit)) take(text);
      if (next_is('.')) {
        take(text);
        while (more(is_digit)) take(text);
      }
      if (next_is('E') || next_is('e')) {
        take(text);
        if (next_is('-') || next_is('+')) take(text);
        while (more(is_digit)) take(text);
      }
      return SLC_TOKEN_NUMBER;
    }
    if (c == '"') {
      get_char();
      while (!at_end && lookahead != '"' && lookahead != '\n' && lookahead != '\r') take(text);
      if (!at_end) get_char();
      return SLC_TOKEN_STRING;
    }
    take(text);
    return c;
  }

  // The text loader's loop over a code section.
  int skip_to_declaration(std::string& text) {
    for (;;) {
      std::string token;
      const int kind = get_token(token);
      if (kind != SLC_TOKEN_NONE && (token == "param" || token == "oparam")) {
        text = token;
        return kind;
      }
      if (at_end) return SLC_TOKEN_NONE;
    }
  }

  int lookahead;
  bool at_end;

 private:
  static bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool is_digit(int c) { return c >= '0' && c <= '9'; }
  static bool is_word(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
  static bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

  int read_char() {
    const int c = std::getc(file_);
    if (c != '\r') return c;
    const int next = std::getc(file_);
    if (next == '\n') return next;
    if (next != EOF) std::ungetc(next, file_);
    return c;
  }
  void take(std::string& text) { text.push_back(static_cast<char>(get_char())); }
  bool more(bool (*in_class)(int)) const { return !at_end && in_class(lookahead); }
  bool next_is(int c) const { return !at_end && lookahead == c; }

  std::FILE* file_;
};

// Pieces that random inputs are made of: every class, both line ends, the
// declaration keywords bare, quoted and inside longer words, and long runs.
const char* const pieces[] = {
    " ",
    "\t",
    "\n",
    "\r\n",
    "\r",
    "\n\n",
    "a",
    "Zq_9",
    "_x",
    "param",
    "oparam",
    "params",
    "xparam",
    "\"param\"",
    "\"oparam",
    "\"",
    "\"text\"",
    "7",
    "-",
    ".",
    "e",
    "E",
    "+",
    "1.5e-3",
    "-.5E+",
    "3end",
    "[",
    "]",
    "$",
    "\f",
    "\v",
    "\x80",
    "\xff",
    ":",
    "code",
    "uniform",
    "\"C:\\path\\x\"",
};

std::string random_input(std::mt19937& random) {
  std::uniform_int_distribution<int> piece(0, static_cast<int>(std::size(pieces)) - 1);
  std::uniform_int_distribution<int> run(1, 400);
  // Lengths up to three read blocks, with most inputs small.
  const std::size_t target = random() % 4 == 0 ? random() % (3 * TokenizerState::block_size) : random() % 200;
  std::string input;
  while (input.size() < target) {
    if (random() % 50 == 0) {
      input.append(static_cast<std::size_t>(run(random)), "w9 \n"[random() % 4]);
    } else {
      input += pieces[piece(random)];
    }
  }
  return input;
}

std::FILE* file_with(const std::string& input) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::fwrite(input.data(), 1, input.size(), file);
  std::rewind(file);
  return file;
}

bool same_state(const Tokenizer& tokenizer, const PlainTokenizer& plain) {
  return tokenizer.at_end() == plain.at_end && tokenizer.peek_char() == plain.lookahead;
}

// Runs one input through both tokenizers with the same random operations;
// false and a report when they part.
bool agrees(const std::string& input, std::mt19937& random, long& operations) {
  std::FILE* plain_file = file_with(input);
  std::FILE* file = file_with(input);
  if (plain_file == nullptr || file == nullptr) return false;
  Tokenizer tokenizer;
  tokenizer.reset(dup(fileno(file)), input.size());  // the tokenizer closes the file it reads
  PlainTokenizer plain(plain_file);
  bool same = same_state(tokenizer, plain);
  const char* operation = "reset";
  // A token that the tokenizer looked at and left may have had its blanks
  // taken, which the plain tokenizer keeps: the lookaheads agree again once
  // a token is read.
  bool lookahead_kept = true;
  for (int step = 0; same && step < 100000 && !(plain.at_end && step > 0 && random() % 4 == 0); ++step) {
    std::string text, plain_text;
    int kind = 0, plain_kind = 0;
    unsigned choice = random() % 9;
    if (choice == 0 && !lookahead_kept) choice = 4;
    switch (choice) {
      case 8: {
        static constexpr std::string_view words[] = {"params", "param", "oparam", "uniform", "varying", "code"};
        operation = "take_word_of";
        const int first = static_cast<int>(random() % 3), count = 1 + static_cast<int>(random() % 3);
        kind = tokenizer.take_word_of(words + first, count);
        plain_kind = plain.take_word_of(words + first, count);
        lookahead_kept = kind >= 0;
        break;
      }
      case 0: {
        operation = "take_char";
        const int c = random() % 2 == 0 && plain.lookahead != '\n' ? plain.lookahead : "[]"[random() % 2];
        kind = tokenizer.take_char(c);
        plain_kind = plain.take_char(c);
        break;
      }
      case 1:
      case 2:
        operation = "skip_to_declaration";
        lookahead_kept = true;
        kind = tokenizer.skip_to_declaration();
        plain_kind = plain.skip_to_declaration(plain_text) != SLC_TOKEN_NONE;
        plain_text = "";
        break;
      default: {
        // A token looked at first is the token taken next; a number's value,
        // where the scan converted it, is the conversion of its text.
        const bool peek_first = choice == 3;
        operation = peek_first ? "peek_token, get_token" : "get_token";
        const slc_scan::Token peeked = peek_first ? tokenizer.peek_token() : slc_scan::Token{};
        const std::string peeked_text(peeked.text);
        const slc_scan::Token token = tokenizer.get_token();
        lookahead_kept = true;
        kind = token.kind;
        text = token.text;
        plain_kind = plain.get_token(plain_text);
        if (kind == SLC_TOKEN_NONE) plain_text = "";
        if (peek_first && (peeked.kind != kind || peeked_text != text)) {
          std::printf("peek_token gives %d \"%s\", get_token then %d \"%s\"\n", peeked.kind, peeked_text.c_str(), kind,
                      text.c_str());
          same = false;
        }
        const float converted = slc_text_to_float(plain_text);
        if (token.has_value && std::memcmp(&token.value, &converted, sizeof converted) != 0) {
          std::printf("the scan gives %a for \"%s\", the conversion %a\n", token.value, plain_text.c_str(), converted);
          same = false;
        }
        break;
      }
    }
    ++operations;
    same = same && kind == plain_kind && text == plain_text && tokenizer.at_end() == plain.at_end &&
           (!lookahead_kept || tokenizer.peek_char() == plain.lookahead);
    if (!same) {
      std::printf("%s differs: kind %d \"%s\" at_end %d lookahead %d; plain: kind %d \"%s\" at_end %d lookahead %d\n",
                  operation, kind, text.c_str(), tokenizer.at_end() ? 1 : 0, tokenizer.peek_char(), plain_kind,
                  plain_text.c_str(), plain.at_end ? 1 : 0, plain.lookahead);
    }
  }
  std::fclose(file);
  std::fclose(plain_file);
  return same;
}

}  // namespace

bool tokenizer_agrees(int input_count, unsigned seed) {
  std::mt19937 random(seed);
  long operations = 0;
  for (int i = 0; i < input_count; ++i) {
    const std::string input = random_input(random);
    if (!agrees(input, random, operations)) {
      std::printf("input %d, %zu bytes\n", i, input.size());
      return false;
    }
  }
  std::printf("the tokenizer agrees with the plain scanner on %d inputs, %ld operations\n", input_count, operations);
  return true;
}
