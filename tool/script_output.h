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
// numbers.  Write errors stay on the stream (std::ferror), as they would with
// its own buffer.
class ScriptOutput {
 public:
  explicit ScriptOutput(std::FILE* file);
  ScriptOutput(const ScriptOutput&) = delete;
  ScriptOutput& operator=(const ScriptOutput&) = delete;

  // A piece of fixed text: a string literal, whose length is known at compile
  // time, so that copying it costs no library call.
  template <std::size_t size>
  ScriptOutput& operator<<(const char (&literal)[size]) {
    constexpr std::size_t length = size - 1;
    static_assert(length <= buffer_size);
    if (length > room()) flush();
    std::memcpy(next_, literal, length);
    next_ += length;
    return *this;
  }

  ScriptOutput& operator<<(std::string_view piece) {
    if (piece.size() > room()) {
      flush();
      // A piece longer than the whole buffer goes to the file directly.
      if (piece.size() > buffer_size) {
        std::fwrite(piece.data(), 1, piece.size(), file_);
        return *this;
      }
    }
    std::memcpy(next_, piece.data(), piece.size());
    next_ += piece.size();
    return *this;
  }

  ScriptOutput& operator<<(float value) {
    if (room() < fixed_text_room) flush();
    next_ = format_fixed(next_, value);
    return *this;
  }

  // Hands the text gathered so far to the file.
  void flush();

 private:
  static constexpr std::size_t buffer_size = 1 << 16;  // the size of a large write

  std::size_t room() const { return static_cast<std::size_t>(buffer_.get() + buffer_size - next_); }

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // text not yet handed to file_
  char* next_;                      // end of the text in buffer_
};

#endif  // ZAVEDO_SCRIPT_OUTPUT_H
