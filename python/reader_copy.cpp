/*
 * Turns the outcome of each load on an slc_reader into values that own their texts. load() and
 * load_text() take the lock, run the reader, and hand its success or failure to take_outcome().
 * That copies the shader out and returns it, or throws a LoadFailure, and releases the reader on
 * either way out.
 */
#include "reader_copy.h"

#include <algorithm>
#include <new>

namespace {

std::optional<std::string> copy_text(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// Expects a freshly constructed `parameter`: the early return leaves value_count at 0 and text
// unset, even if has_default was set from the flag.
void copy_parameter(const SHADER_ARG& arg, ParameterCopy& parameter) {
  parameter.name = arg.arg_name;
  parameter.type = arg.arg_type;
  parameter.storage = arg.storage;
  parameter.detail = arg.detail;
  parameter.space = copy_text(arg.space);
  parameter.has_default = (arg.flags & ARG_HAS_DEFAULT) != 0;
  parameter.array_length = arg.array_length;
  if (arg.default_value == nullptr) return;
  if (arg.arg_type == ARG_TYPE_STRING) {
    parameter.text = static_cast<const char*>(arg.default_value);
  } else {
    parameter.value_count = slc_type_value_count(arg.arg_type);
    // A count of 3 fills values[0] to values[2] and leaves the other 13 at zero; the count must
    // not exceed 16.
    std::copy(arg.values, arg.values + parameter.value_count, parameter.values.begin());
  }
}

// The shader that `reader` holds after a successful load.
ShaderCopy copy_held(const slc_reader* reader, bool is_module) {
  ShaderCopy shader;
  shader.name = slc_reader_shader_name(reader);
  shader.kind = slc_reader_shader_type(reader);
  shader.found_path = copy_text(slc_reader_found_path(reader));
  shader.is_module = is_module;
  shader.messages = slc_reader_messages(reader);
  const int count = slc_reader_arg_count(reader);
  shader.parameters.resize(static_cast<std::size_t>(count));
  // Reader positions start at 1 and vector elements at 0, so with three arguments positions 1 to 3
  // fill elements 0 to 2.
  for (int position = 1; position <= count; ++position) {
    copy_parameter(*slc_reader_arg_by_index(reader, position),
                   shader.parameters[static_cast<std::size_t>(position - 1)]);
  }
  return shader;
}

// Returns a reader to its empty state however the scope is left.
struct ReleaseOnExit {
  slc_reader* reader;
  ~ReleaseOnExit() { slc_reader_release(reader); }
};

// Must run before the reader is released; `request` is left for the caller to fill in.
LoadFailure copy_failure(const slc_reader* reader) {
  LoadFailure failure;
  failure.reason = slc_reader_reason(reader);
  failure.error_number = slc_reader_errno(reader);
  failure.found_path = copy_text(slc_reader_found_path(reader));
  failure.messages = slc_reader_messages(reader);
  return failure;
}

}  // namespace

Reader::Reader() : reader_(slc_reader_new()) {
  if (!reader_) throw std::bad_alloc();
  slc_reader_set_message_callback(reader_.get(), nullptr, nullptr);
}

ShaderCopy Reader::load(const std::string& name) {
  const std::lock_guard<std::mutex> hold(lock_);
  const int found = slc_reader_find(reader_.get(), name.c_str());
  // Loading is tried only after a successful find; otherwise the reader is left as the find left
  // it, for copy_failure() to read.
  const bool loaded = found != SLC_FOUND_NONE && slc_reader_load_found(reader_.get()) == 0;
  return take_outcome(loaded, found == SLC_FOUND_MODULE, name);
}

ShaderCopy Reader::load_text(std::string_view data, const std::optional<std::string>& found_path) {
  const std::lock_guard<std::mutex> hold(lock_);
  const char* path = found_path ? found_path->c_str() : nullptr;
  // An empty buffer may come without an address; the reader takes NULL as no buffer at all.
  const char* bytes = data.empty() ? "" : data.data();
  const bool loaded = slc_reader_load_text(reader_.get(), bytes, data.size(), path) == 0;
  return take_outcome(loaded, false, found_path);
}

std::optional<std::string> Reader::path() {
  const std::lock_guard<std::mutex> hold(lock_);
  // The copy is complete before the lock is let go, so another thread's set_path() cannot change
  // the text midway.
  return copy_text(slc_reader_get_path(reader_.get()));
}

void Reader::set_path(const std::string& path) {
  const std::lock_guard<std::mutex> hold(lock_);
  slc_reader_set_path(reader_.get(), path.c_str());
}

void Reader::set_listing_cache(bool on) {
  const std::lock_guard<std::mutex> hold(lock_);
  slc_reader_set_listing_cache(reader_.get(), on ? SLC_LISTINGS_ON : SLC_LISTINGS_OFF);
}

std::string Reader::messages() {
  const std::lock_guard<std::mutex> hold(lock_);
  return slc_reader_messages(reader_.get());
}

// The caller must already hold lock_, which is not recursive and so cannot be taken again here.
ShaderCopy Reader::take_outcome(bool loaded, bool is_module, const std::optional<std::string>& request) {
  // Declared before any copying, so the release comes after the copies are made, and also when one
  // of them throws.
  const ReleaseOnExit release{reader_.get()};
  if (!loaded) {
    LoadFailure failure = copy_failure(reader_.get());
    failure.request = request;
    throw failure;
  }
  ShaderCopy shader = copy_held(reader_.get(), is_module);
  shader.request = request;
  return shader;
}
