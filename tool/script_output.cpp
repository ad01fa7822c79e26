#include "tool/script_output.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Writes all `length` bytes at `text`, going on after a short write and
// repeating a write that a signal interrupted; gives 0, or the errno of the
// write that failed.
int write_all(int descriptor, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(descriptor, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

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
    error_ = write_all(descriptor_, buffer_.get(), length);
  }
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
