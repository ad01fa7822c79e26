// The compiled shader tokenizer: splits a compiled shader text into
// identifiers, numbers, quoted strings and single characters, with one
// character of lookahead and one token of push-back.  It owns its input (an
// open file or a copy of a text in memory, read in large blocks), its
// lookahead and its push-back; one text load of one reader uses it at a time.
#ifndef PARVEX_TOKENIZER_H
#define PARVEX_TOKENIZER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum {
  SLC_TOKEN_NONE = -1,    // end of input
  SLC_TOKEN_WORD = 65,    // identifier
  SLC_TOKEN_NUMBER = 49,  // number, unconverted
  SLC_TOKEN_STRING = 34,  // text between double quotes
};

// The working state of the scans.  The scans in tokenizer.cpp are free
// functions over it, so that each is compiled with its sink inline.
// Bytes read at once: large reads for long code sections.  The fuzz targets
// build the reader with small blocks, so that short inputs cross them.
#ifndef PARVEX_TOKENIZER_BLOCK_SIZE
#define PARVEX_TOKENIZER_BLOCK_SIZE (1 << 16)
#endif

struct TokenizerState {
  static constexpr std::size_t block_size = PARVEX_TOKENIZER_BLOCK_SIZE;

  unsigned char lookahead = 0;  // next unread character (stale once at_end is set)
  bool at_end = true;           // true once the last character has been consumed
  int read_error = 0;           // errno of the read that ended the input, or 0
  std::string pushback_text;    // pushed-back token; empty means the slot is empty
  int pushback_kind = 0;        // kind of the pushed-back token
  std::string token_text;       // text of the last token not delivered in place
  // Block of input read ahead, and a carriage return after it, where the
  // in-block scans stop; allocated at the first reset and kept.
  std::unique_ptr<unsigned char[]> input;
  const unsigned char* input_next = nullptr;  // next unread byte of input
  const unsigned char* input_end = nullptr;   // end of the bytes in input
  int fd = -1;                                // file read from, or -1
  std::uint64_t file_left = 0;                // bytes of the file, as it was opened, not yet read
  const char* memory_next = nullptr;          // rest of a text in memory, when reading one
  std::size_t memory_left = 0;                // bytes of it not yet in input
};

class Tokenizer {
 public:
  // Starts on the open file `fd` (not owned) of `size` bytes, from its first
  // character; what the file holds beyond `size` is not read.
  void reset(int fd, std::uint64_t size);
  // Starts on the `size` bytes at `data`, which must stay valid while the
  // tokenizer reads them.
  void reset(const char* data, std::size_t size);
  // Forgets the input; the release calls it when it closes the file.
  void drop_input();

  int peek_char() const { return s_.lookahead; }
  int get_char();
  bool at_end() const { return s_.at_end; }
  // errno of a read that failed; 0 while none did.  A failed read ends the input.
  int read_error() const { return s_.read_error; }

  // Delivers the next token's kind and points `text` at its text, which stays
  // valid until the next call into the tokenizer; `text` is left alone when
  // the kind is SLC_TOKEN_NONE.
  int get_token(std::string_view& text);
  // The same as get_token(), faster where a number is the likely token, as
  // among the values of a declaration; also gives slc_text_to_float(text) in
  // `value`, converted while the token is scanned where it can be.
  int get_value_token(std::string_view& text, float& value);
  // Pushes one token back; an empty text cannot be pushed back and is lost.
  void unget_token(std::string_view text, int kind);
  // Reads tokens as get_token() does, but keeps no text, up to the first whose
  // text is "param" or "oparam": gives its kind, with `text` pointing at its
  // text.  SLC_TOKEN_NONE when the input ends first.  Skips code sections.
  int skip_to_declaration(std::string_view& text);

 private:
  void start();

  TokenizerState s_;
};

#endif  // PARVEX_TOKENIZER_H
