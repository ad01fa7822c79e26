#include "tool/script_output.h"

ScriptOutput::ScriptOutput(std::FILE* file)
    : file_(file), buffer_(std::make_unique<char[]>(buffer_size)), capacity_(buffer_size), next_(buffer_.get()) {
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

ScriptOutput::ScriptOutput()
    : file_(nullptr),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      capacity_(buffer_size),
      next_(buffer_.get()) {}

void ScriptOutput::flush() {
  if (file_ == nullptr || next_ == buffer_.get()) return;
  std::fwrite(buffer_.get(), 1, static_cast<std::size_t>(next_ - buffer_.get()), file_);
  next_ = buffer_.get();
}

void ScriptOutput::clear() {
  if (capacity_ > buffer_size) {
    buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size);
    capacity_ = buffer_size;
  }
  next_ = buffer_.get();
}

void ScriptOutput::append_across(const char* text, std::size_t length) {
  if (file_ == nullptr) grow(length);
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

void ScriptOutput::grow(std::size_t length) {
  const std::size_t used = static_cast<std::size_t>(next_ - buffer_.get());
  std::size_t capacity = capacity_;
  while (capacity - used < length) capacity *= 2;
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(grown.get(), buffer_.get(), used);
  buffer_ = std::move(grown);
  capacity_ = capacity;
  next_ = buffer_.get() + used;
}
