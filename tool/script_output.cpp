/*
 * Gathers text in one buffer and hands it over in blocks, to a descriptor or to a string.
 * append_across() fills the buffer up to limit_, and flush() empties it and sets the next limit_.
 */
#include "tool/script_output.h"

#include "tool/system.h"

ScriptOutput::ScriptOutput(int descriptor)
    : descriptor_(descriptor),
      buffer_(std::make_unique<char[]>(buffer_size)),
      next_(buffer_.get()),
      limit_(buffer_.get() + buffer_size) {}

ScriptOutput::ScriptOutput(std::string& text) : ScriptOutput(-1) { memory_ = &text; }

void ScriptOutput::flush() {
  const std::size_t length = static_cast<std::size_t>(next_ - buffer_.get());
  if (length == 0) return;
  if (memory_ != nullptr) {
    memory_->append(buffer_.get(), length);
  } else if (error_ == 0) {
    error_ = system_write_all(descriptor_, buffer_.get(), length);
  }
  // If 100 bytes went out first, limit_ leaves room for 65436, so the next full write ends at
  // 65536.
  handed_over_ = (handed_over_ + length) % buffer_size;
  next_ = buffer_.get();
  limit_ = buffer_.get() + buffer_size - handed_over_;
}

void ScriptOutput::append_across(const char* text, std::size_t length) {
  while (length > room()) {
    const std::size_t part = room();
    std::memcpy(next_, text, part);
    next_ += part;
    text += part;
    length -= part;
    flush();
  }
  std::memcpy(next_, text, length);
  next_ += length;
}
