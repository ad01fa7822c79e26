// The text bound for one output of the run, a dialog-script file or standard
// output, gathered in a buffer of its own and handed to the system in large
// writes.
#ifndef ZAVEDO_SCRIPT_OUTPUT_H
#define ZAVEDO_SCRIPT_OUTPUT_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tool/fixed_format.h"

// The text goes to its file descriptor with write(2), without a stream: this
// buffer takes a stream buffer's place, so that each piece of text is copied
// once, and the writes are the tool's own, so that a write interrupted by a
// signal is repeated and a short one goes on with the rest (the standard
// streams do neither).  Assembling the text piece by piece through a stream,
// or in a growing string, cost more than formatting its numbers.
//
// Each write that the buffer's filling makes ends at a multiple of the
// buffer size in the output, so that the writes stay aligned to the file's
// pages: the kernel fills whole pages instead of splitting each write (a
// write of a few bytes less than 64 KiB costs it far more than one of exactly
// 64 KiB).  After a flush() in between, the next write is shortened to the
// next such multiple.
//
// The first failed write ends the output: its errno is kept, taken at the
// failing call, and nothing more is written, so that a file that lost a piece
// never goes on with the text after the gap.
class ScriptOutput {
 public:
  // Writes to open file descriptor `descriptor`, which stays the caller's.
  explicit ScriptOutput(int descriptor);
  // Appends to `text` instead of writing to a file: the seam through which
  // the writer's text is checked without files.
  explicit ScriptOutput(std::string& text);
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

  // Where `length` bytes of text may be written in place, straight into the
  // buffer, when it has that much room before its next write; nullptr when
  // not.  wrote() then ends the text where the writing ended.
  char* place_for(std::size_t length) { return room() >= length ? next_ : nullptr; }
  void wrote(char* end) { next_ = end; }

  // Hands the text gathered so far to the system.
  void flush();
  // Drops the text gathered since the last flush(), handing nothing over.
  void discard() { next_ = buffer_.get(); }

  // The errno of the first failed write; 0 while none failed.
  int error() const { return error_; }

 private:
  static constexpr std::size_t buffer_size = 1 << 16;  // the size of a large write

  std::size_t room() const { return static_cast<std::size_t>(limit_ - next_); }

  void append(const char* text, std::size_t length) {
    if (length > room()) return append_across(text, length);
    std::memcpy(next_, text, length);
    next_ += length;
  }
  // Fills the buffer to its limit, hands it over and goes on with the rest.
  void append_across(const char* text, std::size_t length);

  int descriptor_ = -1;             // where the text goes, unless memory_ is set
  std::string* memory_ = nullptr;   // where the text goes instead of a file; not owned
  int error_ = 0;                   // errno of the first failed write; 0 while none
  std::size_t handed_over_ = 0;     // bytes handed over so far, modulo buffer_size
  std::unique_ptr<char[]> buffer_;  // text not yet handed over
  char* next_;                      // end of the text in buffer_
  char* limit_;                     // where the next aligned write ends in buffer_
};

#endif  // ZAVEDO_SCRIPT_OUTPUT_H
