#include "tool/script_output.h"

ScriptOutput::ScriptOutput(std::FILE* file)
    : file_(file), buffer_(std::make_unique<char[]>(buffer_size)), next_(buffer_.get()) {
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

void ScriptOutput::flush() {
  if (next_ == buffer_.get()) return;
  std::fwrite(buffer_.get(), 1, static_cast<std::size_t>(next_ - buffer_.get()), file_);
  next_ = buffer_.get();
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
