// The compiled shader tokenizer: splits a compiled shader text into
// identifiers, numbers, quoted strings and single characters, scanned in
// place in one block of input by the token rules (token_scan.h).  It owns its
// input, an open file that it reads and closes or a text in memory, and one
// text load of one reader uses it at a time.
//
// A token can be looked at before it is taken.  A token looked at and left
// is the next token again: a reader pushes a token back by not taking it,
// with no slot to hold it.
#ifndef PARVEX_TOKENIZER_H
#define PARVEX_TOKENIZER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "parvex/token_scan.h"

// Bytes read at once: large reads for long code sections.  The fuzz targets
// build the reader with small blocks, so that short inputs cross them.
#ifndef PARVEX_TOKENIZER_BLOCK_SIZE
#define PARVEX_TOKENIZER_BLOCK_SIZE (1 << 16)
#endif

struct TokenizerState {
  static constexpr std::size_t block_size = PARVEX_TOKENIZER_BLOCK_SIZE;

  // Input read ahead, block_size bytes at a time, behind the unread tail of
  // the last read, and followed by two carriage returns where the scans
  // stop; twice block_size, grown only for a token longer than half of it,
  // and kept.
  std::unique_ptr<unsigned char[]> block;
  std::size_t block_capacity = 0;       // bytes of `block`
  const unsigned char* next = nullptr;  // the lookahead: first unread byte of the block
  const unsigned char* end = nullptr;   // end of the bytes read into the block
  bool exhausted = true;                // nothing of the input lies beyond `end`
  int read_error = 0;                   // errno of the read that ended the input, or 0
  int fd = -1;                          // file read from and owned, or -1
  std::uint64_t file_left = 0;          // bytes of the file, as it was opened, not yet read
  const char* memory_next = nullptr;    // rest of a text in memory, when reading one
  std::size_t memory_left = 0;          // bytes of it not yet in the block
};

// The two words that begin a declaration.
inline constexpr std::string_view declaration_keywords[] = {"param", "oparam"};

inline bool is_declaration_keyword(std::string_view text) {
  return text == declaration_keywords[0] || text == declaration_keywords[1];
}

class Tokenizer {
 public:
  Tokenizer() = default;
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  ~Tokenizer() { close(); }

  // Starts on the open file `fd` of `size` bytes, from its first character,
  // and owns the file from now on.  What it holds beyond `size` is not read.
  void reset(int fd, std::uint64_t size);
  // Starts on the `size` bytes at `data`, which must stay valid while the
  // tokenizer reads them.
  void reset(const char* data, std::size_t size);
  // Closes the file it reads, if any, and forgets the input.
  void close();
  bool holds_file() const { return s_.fd >= 0; }

  // The lookahead; once the input is at its end, the last character taken
  // (0 for an empty input).
  int peek_char() const;
  // Takes the lookahead when it is `c` (no line feed); skips no blank.
  bool take_char(int c);
  bool at_end() const { return s_.next == s_.end; }
  // errno of a read that failed; 0 while none did.  A failed read ends the input.
  int read_error() const { return s_.read_error; }

  // The next token, not taken; kind SLC_TOKEN_NONE at the end of the input,
  // whose blanks are then taken.  Its text views the block up to the next
  // look or take.
  slc_scan::Token peek_token() {
    for (;;) {
      slc_scan::Token token = slc_scan::scan(s_.next, s_.end);
      if (slc_scan::is_whole(token, s_.end, false)) return token;
      if (s_.exhausted) return last_token(token);
      refill_at(token.first);
    }
  }
  // Takes the next token when its text is one of the `count` words at
  // `words` (words of letters, shorter than word_room - 1) and gives the
  // word's place among them; -1, taking nothing, when it is none of them.
  // What peek_token() and a comparison tell, told from the bytes in place
  // for a token that the block holds whole and that is no quoted string.
  int take_word_of(const std::string_view* words, int count) {
    const unsigned char* const p = slc_scan::skip_blanks(s_.next);
    if (*p == '"' || s_.end - p < word_room) return take_token_of(words, count);
    for (int i = 0; i < count; ++i) {
      if (slc_scan::word_at(p, words[i])) {
        s_.next = p + words[i].size();
        return i;
      }
    }
    return -1;
  }
  // Takes the token that peek_token() gave last.
  void take(const slc_scan::Token& token) { s_.next = token.next; }
  slc_scan::Token get_token() {
    const slc_scan::Token token = peek_token();
    take(token);
    return token;
  }
  // Takes tokens up to and including the first declaration keyword: true;
  // false when the input ends first.  Skips code sections.
  bool skip_to_declaration();

 private:
  static constexpr std::ptrdiff_t word_room = 16;

  void start();
  // take_word_of() for any token.
  int take_token_of(const std::string_view* words, int count);
  // Scans the token at `first` again with the input behind it in the block.
  void refill_at(const unsigned char* first);
  // A token that reaches the end of the input: a string open there ends there.
  slc_scan::Token last_token(slc_scan::Token token);

  TokenizerState s_;
};

#endif  // PARVEX_TOKENIZER_H
