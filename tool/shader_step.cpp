#include "tool/shader_step.h"

#include <cstdio>
#include <initializer_list>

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
  messages.clear();
  clear_keeping_ordinary(script);
}

ScriptReader::ScriptReader() : reader_(slc_reader_new()) {
  if (reader_ != nullptr) slc_reader_set_message_callback(reader_, &ScriptReader::keep_message, this);
}

ScriptReader::~ScriptReader() { slc_reader_free(reader_); }

void ScriptReader::keep_message(void* user, const char* message) {
  static_cast<ScriptReader*>(user)->messages_->emplace_back(message);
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

SlcFound find_for_script(ScriptReader& reader, ShaderResult& result) {
  reader.collect_messages_in(result);
  return static_cast<SlcFound>(slc_reader_find(reader.reader(), result.name.c_str()));
}

bool load_found_for_script(ScriptReader& reader, ShaderResult& result) {
  reader.collect_messages_in(result);
  slc_reader* const loader = reader.reader();
  const bool loaded = slc_reader_load_found(loader) == 0;
  result.kind = loaded ? slc_reader_shader_type(loader) : ARG_TYPE_UNKNOWN;
  result.read = loaded || slc_reader_reason(loader) != SLC_REASON_READ_FAILED;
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

bool put_result(const ShaderResult& result, const DialogOutputs& outputs) {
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
  result.name = shader_name;
  if (find_for_script(reader, result) == SLC_FOUND_MODULE) flush_outputs(outputs);
  if (load_found_for_script(reader, result)) render_for_script(reader, outputs, result);
  const bool read = put_result(result, outputs);
  slc_reader_release(reader.reader());
  return read;
}
