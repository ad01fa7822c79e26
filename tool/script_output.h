// The text bound for one dialog-script file, gathered in a buffer of its own
// and handed to the file in large writes.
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
class ScriptOutput {
 public:
  explicit ScriptOutput(std::FILE* file);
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

  // Hands the text gathered so far to the file.
  void flush();

 private:
  static constexpr std::size_t buffer_size = 1 << 16;  // the size of a large write

  std::size_t room() const { return static_cast<std::size_t>(buffer_.get() + buffer_size - next_); }

  void append(const char* text, std::size_t length) {
    if (length > room()) return append_across(text, length);
    std::memcpy(next_, text, length);
    next_ += length;
  }
  // Fills the buffer to its end, hands it over and goes on with the rest.
  void append_across(const char* text, std::size_t length);

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // text not yet handed to file_
  char* next_;                      // end of the text in buffer_
};

#endif  // ZAVEDO_SCRIPT_OUTPUT_H
