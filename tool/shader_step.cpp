/*
 * Takes a shader from look-up to output, with a ShaderResult carrying what each step leaves for
 * the next. A ScriptReader loads and renders, either straight into an output file or into its own
 * text, which is then swapped into the result. put_result() writes messages, progress line and
 * kept script, in that order. The serial functions at the end run these steps for one shader after
 * another and go on after a lost one.
 */
#include "tool/shader_step.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "tool/shader_arguments.h"

namespace {

void clear_keeping_ordinary(std::string& text) {
  // clear() alone would keep the large allocation; swapping with an empty temporary frees it.
  if (text.capacity() > kept_script_capacity) {
    std::string().swap(text);
  } else {
    text.clear();
  }
}

}  // namespace

bool load_found_shader(ScriptReader& reader, ShaderResult& result) {
  slc_reader* const loader = reader.reader();
  const bool loaded = slc_reader_load_found(loader) == 0;
  if (slc_reader_reason(loader) == SLC_REASON_OUT_OF_MEMORY) {
    result.lose_to_out_of_memory();
    return false;
  }
  result.kind = loaded ? slc_reader_shader_type(loader) : ARG_TYPE_UNKNOWN;
  // A load that fails for another reason, such as an open failing with ENOENT, is not lost:
  // put_result() still returns true for it.
  result.lost = !loaded && (slc_reader_reason(loader) == SLC_REASON_READ_FAILED || failed_for_a_resource(loader));
  result.messages.assign(slc_reader_messages(loader));
  return loaded;
}

void render_shader(ScriptReader& reader, ScriptOutput& script, const ShaderResult& result) {
  slc_reader* const loaded = reader.reader();
  put_dialog_script(script, result.name, slc_reader_arg_count(loaded),
                    [loaded](int position) -> const SHADER_ARG& { return *slc_reader_arg_by_index(loaded, position); });
}

void ShaderResult::start(std::string_view shader_name) {
  name = shader_name;
  kind = ARG_TYPE_UNKNOWN;
  lost = false;
  out_of_memory = false;
  messages.clear();
  clear_keeping_ordinary(script);
}

void ShaderResult::lose_to_out_of_memory() {
  // start() resets both flags, so they are set after it.
  start(name);
  lost = true;
  out_of_memory = true;
}

ScriptReader::ScriptReader(SlcListingMode listing_mode) : reader_(slc_reader_new()) {
  if (reader_ == nullptr) return;
  slc_reader_set_message_callback(reader_, nullptr, nullptr);
  slc_reader_set_listing_cache(reader_, listing_mode);
}

ScriptReader::~ScriptReader() { slc_reader_free(reader_); }

const char* ScriptReader::name_text(std::string_view name) {
  name_.assign(name);
  return name_.c_str();
}

void ScriptReader::use_buffer(std::string&& buffer) {
  // Text still buffered in script_ would otherwise end up at the front of the new script.
  script_.flush();
  text_ = std::move(buffer);
  text_.clear();
}

void ScriptReader::take_script(ShaderResult& result) {
  // The end of the script may still sit in script_'s buffer, so it must reach text_ before the
  // swap. The swap also gives text_ the result's old string, whose room serves the next script.
  script_.flush();
  result.script.swap(text_);
  clear_keeping_ordinary(text_);
}

void ScriptReader::discard_script() {
  // A script over 64 KiB has already been partly flushed into text_, so both places are emptied.
  script_.discard();
  clear_keeping_ordinary(text_);
}

SlcFound find_shader(ScriptReader& reader, ShaderResult& result) {
  SlcFound found = SLC_FOUND_NONE;
  // If copying the name throws, found stays SLC_FOUND_NONE and load_and_render() returns at once
  // on out_of_memory.
  guard_shader_step(result, [&] { found = slc_reader_find(reader.reader(), reader.name_text(result.name)); });
  return found;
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

bool put_result(const ShaderResult& result, const DialogOutputs& outputs) {
  if (result.out_of_memory) {
    std::fprintf(stderr, "zavedo: out of memory while reading %.*s\n", static_cast<int>(result.name.size()),
                 result.name.data());
    return false;
  }
  if (!result.messages.empty()) std::fwrite(result.messages.data(), 1, result.messages.size(), stderr);
  put_progress_line(outputs, result.name, result.kind);
  // A script rendered straight into its output leaves result.script empty, so it is not written
  // twice.
  if (ScriptOutput* script = output_for_kind(result.kind, outputs); script != nullptr && !result.script.empty()) {
    *script << std::string_view(result.script);
  }
  return !result.lost;
}

void flush_outputs(const DialogOutputs& outputs) {
  for (ScriptOutput* output :
       {outputs.volume, outputs.displacement, outputs.light, outputs.surface, outputs.progress}) {
    if (output != nullptr) output->flush();
  }
}

bool write_dialog_script(ScriptReader& reader, std::string_view shader_name, const DialogOutputs& outputs) {
  ShaderResult result;
  result.start(shader_name);
  // The flush has to fall between look-up and load, because loading is what runs the module's
  // code.
  if (find_shader(reader, result) == SLC_FOUND_MODULE) flush_outputs(outputs);
  load_and_render(reader, result, into_files(outputs));
  const bool put = put_result(result, outputs);
  slc_reader_release(reader.reader());
  return put;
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
