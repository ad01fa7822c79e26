// The compiled shader tokenizer: splits a compiled shader text into
// identifiers, numbers, quoted strings and single characters, with one
// character of lookahead and one token of push-back.  It owns its input (an
// open file or a text in memory), read into one block that the token rules
// (token_scan.h) walk in place; one text load of one reader uses it at a time.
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
  std::string pushback_text;            // pushed-back token; empty means the slot is empty
  int pushback_kind = 0;                // kind of the pushed-back token
  std::string delivered;                // the pushed-back token once delivered, apart from the slot
  int fd = -1;                          // file read from, or -1
  std::uint64_t file_left = 0;          // bytes of the file, as it was opened, not yet read
  const char* memory_next = nullptr;    // rest of a text in memory, when reading one
  std::size_t memory_left = 0;          // bytes of it not yet in the block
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

  // The lookahead; once the input is at its end, the last character consumed
  // (0 for an empty input).
  int peek_char() const;
  int get_char();
  bool at_end() const { return s_.next == s_.end; }
  // errno of a read that failed; 0 while none did.  A failed read ends the input.
  int read_error() const { return s_.read_error; }

  // Delivers the next token's kind and points `text` at its text, which stays
  // valid until the next call into the tokenizer; `text` is left alone when
  // the kind is SLC_TOKEN_NONE.
  int get_token(std::string_view& text);
  // The same as get_token(), and gives slc_text_to_float(text) in `value`
  // (0 at the end of the input), converted from the scan where it can be.
  int get_value_token(std::string_view& text, float& value);
  // Pushes one token back; an empty text cannot be pushed back and is lost.
  void unget_token(std::string_view text, int kind);
  // Reads tokens as get_token() does up to the first whose text is "param"
  // or "oparam": gives its kind, with `text` pointing at its text.
  // SLC_TOKEN_NONE when the input ends first.  Skips code sections.
  int skip_to_declaration(std::string_view& text);

  // For reading ahead in place: the unread bytes [first, end) of the block,
  // followed by the scans' stop bytes; empty while a token is pushed back.
  // When few bytes are left it refills first, so that the next declaration
  // is likely whole in the block.
  struct Unread {
    const unsigned char* first;
    const unsigned char* end;
    bool is_last;  // no input follows `end`
  };
  Unread unread() {
    if (!s_.pushback_text.empty()) return {nullptr, nullptr, true};
    if (s_.end - s_.next < read_ahead_bytes && !s_.exhausted) read_ahead();
    return {s_.next, s_.end, s_.exhausted};
  }
  // Consumes what was read ahead: `next` lies in unread(), two bytes or more
  // before its end, or before it when it is the last.
  void consume_to(const unsigned char* next) { s_.next = next; }

 private:
  // Fewer unread bytes than this before a declaration are moved to the front
  // of the block before it is read ahead: longer than almost any declaration,
  // short against the block, so the move is cheap.
  static constexpr std::ptrdiff_t read_ahead_bytes =
      TokenizerState::block_size / 2 < 1024 ? TokenizerState::block_size / 2 : 1024;

  void start();
  void read_ahead();  // the refill of unread()

  TokenizerState s_;
};

#endif  // PARVEX_TOKENIZER_H
