// Splits a compiled shader text into tokens by the rules of token_scan.h,
// walked in place over one block of input.
//
// A refill moves the unread tail of the block (the token being scanned, or
// the blanks' last byte) to the front, with the byte before it, and reads
// the next block_size bytes behind it, so no token straddles a block: a scan
// that comes near the end of the block is repeated after the refill.  A
// token longer than half the block doubles the block, so memory stays
// bounded by the longest token.
//
// Between calls the block holds two bytes or more after the lookahead, or
// the input is exhausted.  So the lookahead at the block's end is the end of
// the input, and a carriage return at the lookahead is followed by the byte
// that tells whether it stands for a CR LF pair.
#include "parvex/tokenizer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "parvex/keyword_search.h"
#include "parvex/number_text.h"
#include "parvex/platform.h"
#include "parvex/token_scan.h"

namespace {

// The two carriage returns after the bytes read, where every scan stops.
constexpr std::size_t stop_bytes = 2;
std::size_t read_from_memory(TokenizerState& s, unsigned char* into, std::size_t room) {
  const std::size_t got = std::min(s.memory_left, room);
  std::memcpy(into, s.memory_next, got);
  s.memory_next += got;
  s.memory_left -= got;
  return got;
}

// Reads on after a short read, up to the size the file had when it was
// opened: a file that fits the room takes one read.  A failed read is kept
// in read_error and ends the input like the end of the file.
std::size_t read_from_file(TokenizerState& s, unsigned char* into, std::size_t room) {
  std::size_t got = 0;
  while (got < room && s.file_left > 0) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room - got, s.file_left));
    const long count = platform_read(s.fd, into + got, wanted, s.read_error);
    if (count <= 0) {
      s.file_left = 0;  // an error, or a file shorter than it was: its end came early
      break;
    }
    got += static_cast<std::size_t>(count);
    s.file_left -= static_cast<std::uint64_t>(count);
  }
  return got;
}

bool source_is_empty(const TokenizerState& s) {
  return s.memory_next != nullptr ? s.memory_left == 0 : s.fd < 0 || s.file_left == 0;
}

// Moves [unread, end) to the front of the block, with the byte before it
// (the lookahead that stays once the input has ended), reads more behind it
// and gives where `unread` is now.
const unsigned char* refill(TokenizerState& s, const unsigned char* unread) {
  unsigned char* base = s.block.get();
  const std::size_t at = static_cast<std::size_t>(unread - base);
  const std::size_t from = at > 0 ? at - 1 : 0;
  const std::size_t kept = static_cast<std::size_t>(s.end - base) - from;
  if (kept > (s.block_capacity - stop_bytes) / 2) {
    auto larger = std::make_unique_for_overwrite<unsigned char[]>(2 * s.block_capacity);
    std::memcpy(larger.get(), base + from, kept);
    s.block = std::move(larger);
    s.block_capacity *= 2;
    base = s.block.get();
  } else if (kept > 0) {
    std::memmove(base, base + from, kept);
  }
  const std::size_t room = std::min(TokenizerState::block_size, s.block_capacity - stop_bytes - kept);
  std::size_t got = 0;
  if (!source_is_empty(s)) {
    got = s.memory_next != nullptr ? read_from_memory(s, base + kept, room) : read_from_file(s, base + kept, room);
  }
  s.exhausted = source_is_empty(s);
  s.end = base + kept + got;
  base[kept + got] = base[kept + got + 1] = '\r';
  return base + (at - from);
}

// Restores the invariant after the lookahead moved.
void settle(TokenizerState& s) {
  while (s.end - s.next < 2 && !s.exhausted) s.next = refill(s, s.next);
}

// With a line feed at the lookahead, between tokens, consumes the whole lines
// after it in the block that cannot hold a declaration keyword, and leaves
// the line feed that ends the last of them at the lookahead.  A line feed
// always ends a token and is consumed with it or as a blank, so every line
// is split into tokens afresh, and a token whose text is "param" or "oparam"
// has "param" among its line's bytes: a line without them is skipped unread.
// The line that holds them, and a line that runs past the block, are left to
// the scans.
void skip_keywordless_lines(TokenizerState& s) {
  const unsigned char* line_start = find_param(s.next, s.end);
  while (line_start != s.next && line_start[-1] != '\n') --line_start;
  if (line_start - s.next > 1) {
    s.next = line_start - 1;
    settle(s);
  }
}

}  // namespace

void Tokenizer::start() {
  if (s_.block == nullptr) {
    s_.block_capacity = 2 * TokenizerState::block_size;
    s_.block = std::make_unique_for_overwrite<unsigned char[]>(s_.block_capacity);
  }
  s_.next = s_.end = s_.block.get();
  s_.exhausted = false;
  s_.read_error = 0;
  settle(s_);
}

// The file is owned before the block is made, so that close() closes it
// also when making the block fails.
void Tokenizer::reset(int fd, std::uint64_t size) {
  close();
  s_.fd = fd;
  s_.file_left = size;
  start();
}

void Tokenizer::reset(const char* data, std::size_t size) {
  close();
  s_.memory_next = data != nullptr ? data : "";
  s_.memory_left = data != nullptr ? size : 0;
  start();
}

void Tokenizer::close() {
  if (s_.fd >= 0) platform_close_file(s_.fd);
  s_.next = s_.end = s_.block.get();
  s_.exhausted = true;
  s_.fd = -1;
  s_.file_left = 0;
  s_.memory_next = nullptr;
  s_.memory_left = 0;
}

int Tokenizer::peek_char() const {
  if (at_end()) return s_.end != s_.block.get() ? s_.end[-1] : 0;
  return slc_scan::is_line_pair(s_.next) ? '\n' : *s_.next;
}

bool Tokenizer::take_char(int c) {
  if (at_end() || peek_char() != c) return false;
  ++s_.next;
  settle(s_);
  return true;
}

void Tokenizer::refill_at(const unsigned char* first) { s_.next = refill(s_, first); }

slc_scan::Token Tokenizer::last_token(slc_scan::Token token) {
  token.next = std::min(token.next, s_.end);
  if (token.kind == SLC_TOKEN_NONE) s_.next = token.next;
  return token;
}

int Tokenizer::take_token_of(const std::string_view* words, int count) {
  const slc_scan::Token token = peek_token();
  for (int i = 0; i < count; ++i) {
    if (token.text == words[i]) {
      take(token);
      return i;
    }
  }
  return -1;
}

bool Tokenizer::skip_to_declaration() {
  for (;;) {
    if (!at_end() && *s_.next == '\n') skip_keywordless_lines(s_);
    const slc_scan::Token token = get_token();
    if (token.kind == SLC_TOKEN_NONE) return false;
    if (is_declaration_keyword(token.text)) return true;
    if (at_end()) return false;
  }
}
