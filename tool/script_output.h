// The text bound for one dialog-script file, gathered in a buffer of its own
// and handed to the file in large writes; or the text of one dialog script
// kept in memory until it is its turn to be written.
#ifndef ZAVEDO_SCRIPT_OUTPUT_H
#define ZAVEDO_SCRIPT_OUTPUT_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "tool/fixed_format.h"

// The file is used without a stream buffer: this buffer takes its place, so
// that each piece of text is copied once.  Assembling the text piece by piece
// through the stream, or in a growing string, cost more than formatting its
// numbers.  Every write but the last hands over a whole buffer, so that the
// writes stay aligned to the file's pages: the kernel fills whole pages
// instead of splitting each write (a write of a few bytes less than 64 KiB
// costs it far more than one of exactly 64 KiB).  Write errors stay on the
// stream (std::ferror), as they would with its own buffer.
//
// Without a file the buffer grows instead, and the text stays in it until
// clear(): that is how a dialog script is written ahead of its turn.
class ScriptOutput {
 public:
  explicit ScriptOutput(std::FILE* file);
  // An output in memory.
  ScriptOutput();
  ScriptOutput(const ScriptOutput&) = delete;
  ScriptOutput& operator=(const ScriptOutput&) = delete;

  // A piece of fixed text: a string literal, whose length is known at compile
  // time, so that copying it costs no library call.
  template <std::size_t size>
  ScriptOutput& operator<<(const char (&literal)[size]) {
    append(literal, size - 1);
    return *this;
  }

  ScriptOutput& operator<<(std::string_view piece) {
    append(piece.data(), piece.size());
    return *this;
  }

  ScriptOutput& operator<<(float value) {
    if (room() >= fixed_text_room) {
      next_ = format_fixed(next_, value);
    } else {
      char text[fixed_text_room];
      append(text, static_cast<std::size_t>(format_fixed(text, value) - text));
    }
    return *this;
  }

  // Hands the text gathered so far to the file; nothing for an output in memory.
  void flush();

  // The text of an output in memory.
  std::string_view text() const { return {buffer_.get(), static_cast<std::size_t>(next_ - buffer_.get())}; }
  // Empties an output in memory; a buffer that grew past the usual size is given back.
  void clear();

 private:
  static constexpr std::size_t buffer_size = 1 << 16;  // the size of a large write

  std::size_t room() const { return static_cast<std::size_t>(buffer_.get() + capacity_ - next_); }

  void append(const char* text, std::size_t length) {
    if (length > room()) return append_across(text, length);
    std::memcpy(next_, text, length);
    next_ += length;
  }
  // Fills the buffer to its end, hands it over and goes on with the rest; in
  // memory, grows the buffer instead.
  void append_across(const char* text, std::size_t length);
  // Makes room for `length` more bytes of an output in memory.
  void grow(std::size_t length);

  std::FILE* file_;                 // where the text goes; null for an output in memory
  std::unique_ptr<char[]> buffer_;  // text not yet handed to file_
  std::size_t capacity_;            // bytes in buffer_: buffer_size, more in memory after grow()
  char* next_;                      // end of the text in buffer_
};

#endif  // ZAVEDO_SCRIPT_OUTPUT_H
