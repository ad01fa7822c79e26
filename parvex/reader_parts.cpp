// The parts of a reader that both loaders fill: the held shader's texts and
// records, and the message log.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "parvex/parvex_internal.h"

// Keeps a loaded shader's texts and argument records, and logs and delivers a reader's messages.
// Texts are packed into blocks; one that needs a new block gets at least its size plus the NUL, so
// the closing copy() fits. Clearing the store ends the texts handed out, so slc_reader_release()
// nulls its pointers to them first. Each message is appended to the log, then delivered alone.
const char* TextStore::copy_into_new_block(std::string_view text) {
  const std::size_t needed = text.size() + 1;
  const std::size_t capacity = needed > block_size ? needed : block_size;
  blocks_.push_back({std::make_unique<char[]>(capacity), capacity});
  free_ = blocks_.back().data.get();
  left_ = capacity;
  return copy(text);
}

void TextStore::clear() {
  // A first block made larger for a long text is freed, since left_ restarts at exactly
  // block_size.
  const bool keep_first = !blocks_.empty() && blocks_.front().capacity == block_size;
  blocks_.resize(keep_first ? 1 : 0);
  free_ = keep_first ? blocks_.front().data.get() : nullptr;
  left_ = keep_first ? block_size : 0;
}

// Blocks are allocated separately, so records stay put when the vector grows.
void HeldShader::add_arg_block() { arg_blocks.push_back(std::make_unique<SHADER_ARG[]>(SLC_MAX_ARGS)); }

void MessageLog::set_callback(slc_message_callback callback, void* user) {
  // A null callback therefore silences delivery; the log still fills.
  to_stderr_ = false;
  callback_ = callback;
  user_ = user;
}

void MessageLog::report(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  // The measuring pass uses up the first list, so the writing pass needs its own.
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length > 0) {
    const std::size_t start = text_.size();
    try {
      // One extra byte takes vsnprintf's NUL and is trimmed afterwards: 5 characters grow the text
      // by 6, then leave 5.
      text_.resize(start + static_cast<std::size_t>(length) + 1);
    } catch (...) {
      va_end(again);
      throw;
    }
    std::vsnprintf(&text_[start], static_cast<std::size_t>(length) + 1, format, again);
    text_.resize(start + static_cast<std::size_t>(length));
    deliver(text_.c_str() + start, static_cast<std::size_t>(length));
  }
  va_end(again);
}

// `name` may lie in the shader's own texts, so fail_out_of_memory() calls this before releasing
// them.
void MessageLog::report_out_of_memory(const char* name, bool path_lost) noexcept {
  const char* const before = path_lost ? "parvex error: out of memory while setting the search path; cannot load "
                                       : "parvex error: out of memory while loading ";
  const std::size_t before_length = std::strlen(before), name_length = std::strlen(name);
  const std::size_t length = before_length + name_length + 1;
  const char* message;
  try {
    // Reserving first keeps a failed allocation from leaving half a message in the log.
    text_.reserve(text_.size() + length);
    const std::size_t start = text_.size();
    text_.append(before).append(name).append(1, '\n');
    message = text_.c_str() + start;
  } catch (...) {
    // Only this message is kept: it must fit the reserve, line feed and NUL included.
    const std::size_t kept = std::min(name_length, reserve_size - before_length - 2);
    std::snprintf(reserve_, reserve_size, "%s%.*s\n", before, static_cast<int>(kept), name);
    in_reserve_ = true;
    message = reserve_;
  }
  deliver(message, std::strlen(message));
}

void MessageLog::deliver(const char* message, std::size_t length) const {
  if (to_stderr_) {
    std::fwrite(message, 1, length, stderr);
  } else if (callback_ != nullptr) {
    callback_(user_, message);
  }
}
