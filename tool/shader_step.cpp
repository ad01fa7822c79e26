#include "tool/shader_step.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "tool/listings.h"
#include "tool/shader_arguments.h"

namespace {

void clear_keeping_ordinary(std::string& text) {
  if (text.capacity() > kept_script_capacity) {
    std::string().swap(text);
  } else {
    text.clear();
  }
}

}  // namespace

void ShaderResult::clear() {
  name.clear();
  kind = ARG_TYPE_UNKNOWN;
  read = true;
  out_of_memory = false;
  messages.clear();
  clear_keeping_ordinary(script);
}

void ShaderResult::lose_to_out_of_memory() {
  clear();
  read = false;
  out_of_memory = true;
}

ScriptReader::ScriptReader() : reader_(slc_reader_new()) {
  if (reader_ == nullptr) return;
  slc_reader_set_message_callback(reader_, &ScriptReader::keep_message, this);
  apply_listing_setting(reader_);
}

ScriptReader::~ScriptReader() { slc_reader_free(reader_); }

// Called from inside the reader: nothing may leave it.  A message that finds
// no memory loses the whole load.
void ScriptReader::keep_message(void* user, const char* message) {
  ShaderResult& result = *static_cast<ScriptReader*>(user)->result_;
  try {
    result.messages.emplace_back(message);
  } catch (const std::bad_alloc&) {
    result.out_of_memory = true;
  }
}

DialogOutputs ScriptReader::own_scripts(const DialogOutputs& outputs) {
  const auto own = [this](ScriptOutput* output) { return output != nullptr ? &script_ : nullptr; };
  return {own(outputs.volume), own(outputs.displacement), own(outputs.light), own(outputs.surface), nullptr};
}

void ScriptReader::use_buffer(std::string&& buffer) {
  script_.flush();
  text_ = std::move(buffer);
  text_.clear();
}

void ScriptReader::take_script(ShaderResult& result) {
  script_.flush();
  result.script.swap(text_);
  clear_keeping_ordinary(text_);
}

void ScriptReader::discard_script() {
  script_.discard();
  clear_keeping_ordinary(text_);
}

SlcFound find_for_script(ScriptReader& reader, ShaderResult& result) {
  reader.collect_messages_in(result);
  return static_cast<SlcFound>(slc_reader_find(reader.reader(), result.name.c_str()));
}

bool failed_for_a_resource(const slc_reader* reader) {
  const int error = slc_reader_errno(reader);
  switch (slc_reader_reason(reader)) {
    case SLC_REASON_OUT_OF_MEMORY:
      return true;
    case SLC_REASON_OPEN_FAILED:
      return error == EMFILE || error == ENFILE || error == ENOMEM;
    default:
      return false;
  }
}

bool load_found_for_script(ScriptReader& reader, ShaderResult& result) {
  reader.collect_messages_in(result);
  slc_reader* const loader = reader.reader();
  const bool loaded = slc_reader_load_found(loader) == 0;
  result.kind = loaded ? slc_reader_shader_type(loader) : ARG_TYPE_UNKNOWN;
  result.read = loaded || (slc_reader_reason(loader) != SLC_REASON_READ_FAILED && !failed_for_a_resource(loader));
  // The reader's own want of memory is the step's: one message, the tool's.
  if (result.out_of_memory || slc_reader_reason(loader) == SLC_REASON_OUT_OF_MEMORY) throw std::bad_alloc();
  return loaded;
}

void render_for_script(ScriptReader& reader, const DialogOutputs& scripts, ShaderResult& result) {
  slc_reader* const loaded = reader.reader();
  if (ScriptOutput* script = output_for_kind(result.kind, scripts); script != nullptr) {
    put_dialog_script(*script, result.name, slc_reader_arg_count(loaded), [loaded](int position) -> const SHADER_ARG& {
      return *slc_reader_arg_by_index(loaded, position);
    });
  }
}

bool put_result(const ShaderResult& result, std::string_view shader_name, const DialogOutputs& outputs) {
  if (result.out_of_memory) {
    std::fprintf(stderr, "zavedo: out of memory while reading %.*s\n", static_cast<int>(shader_name.size()),
                 shader_name.data());
    return false;
  }
  for (const std::string& message : result.messages) std::fwrite(message.data(), 1, message.size(), stderr);
  put_progress_line(outputs, result.name, result.kind);
  if (ScriptOutput* script = output_for_kind(result.kind, outputs); script != nullptr && !result.script.empty()) {
    *script << std::string_view(result.script);
  }
  return result.read;
}

void flush_outputs(const DialogOutputs& outputs) {
  for (ScriptOutput* output :
       {outputs.volume, outputs.displacement, outputs.light, outputs.surface, outputs.progress}) {
    if (output != nullptr) output->flush();
  }
}

bool write_dialog_script(ScriptReader& reader, std::string_view shader_name, const DialogOutputs& outputs) {
  ShaderResult result;
  try {
    result.name = shader_name;
    if (find_for_script(reader, result) == SLC_FOUND_MODULE) flush_outputs(outputs);
    // Rendering into a file's output allocates nothing: a want of memory
    // comes before any of the script is written.
    if (load_found_for_script(reader, result)) render_for_script(reader, outputs, result);
  } catch (const std::bad_alloc&) {
    result.lose_to_out_of_memory();
  }
  const bool read = put_result(result, shader_name, outputs);
  slc_reader_release(reader.reader());
  return read;
}

bool write_dialog_scripts(ScriptReader& reader, char* const* arguments, std::size_t count, const DialogOutputs& outputs,
                          const std::function<void()>& after_each) {
  bool all_read = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!write_dialog_script(reader, shader_name_in(arguments[i]), outputs)) all_read = false;
    after_each();
  }
  return all_read;
}
