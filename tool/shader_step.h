// The one way a shader goes through the tool: it is looked up, then "load
// and render" loads it and renders its dialog script, and "put result"
// writes what that left to the outputs, at the shader's turn.  The serial
// walk runs the steps one after the other; the read-ahead runs the first two
// on any reading thread and the last in command-line order.
#ifndef ZAVEDO_SHADER_STEP_H
#define ZAVEDO_SHADER_STEP_H

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>

#include "tool/dialog_script.h"

// A script whose text grew past this is given back once put, so that a few
// large shaders do not hold their memory for the rest of the run.
constexpr std::size_t kept_script_capacity = 1 << 18;

// What loading one shader gave, until it is put.
struct ShaderResult {
  std::string_view name;            // the argument without ".slc", in the argument itself
  ArgType kind = ARG_TYPE_UNKNOWN;  // the kind after a successful load; its progress line's word
  bool lost = false;                // its file was found but could not be read or opened for want of a resource
  bool out_of_memory = false;       // the step ran out of memory: nothing of it is put but a message
  std::string messages;             // the reader's messages, as it made them
  std::string script;               // its dialog script, when not rendered straight into its output

  // Empty again, for shader `shader_name`, keeping the memory of an
  // ordinary script for the next one.
  void start(std::string_view shader_name);
  // What is left of a step that ran out of memory: nothing but the fact.
  void lose_to_out_of_memory();
};

// A reader with what the tool reads with: its messages are kept for the
// result of the load in progress, not printed, and its dialog scripts may be
// put together in a buffer of its own, which stays in this thread's cache,
// and taken from it in one piece.
class ScriptReader {
 public:
  // A reader with the search cache in `listing_mode` (SLC_LISTINGS_...);
  // usable() is false when out of memory.
  explicit ScriptReader(SlcListingMode listing_mode);
  ~ScriptReader();
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  bool usable() const { return reader_ != nullptr; }
  slc_reader* reader() const { return reader_; }

  // The reader's own buffer, to render a script into instead of its file.
  ScriptOutput& own_script() { return script_; }
  // Puts the next script together in `buffer` (empty), whose room is kept:
  // a large one then takes no series of growing copies.
  void use_buffer(std::string&& buffer);
  // Moves what was rendered into own_script() into `result.script`.
  void take_script(ShaderResult& result);
  // Drops what was rendered into own_script() since the last take_script():
  // the part of a script whose rendering ran out of memory, which must not
  // begin the next one.
  void discard_script();
  // `name` ended by a NUL, as the reader takes it, in a buffer of the
  // reader's that keeps its room; valid until the next call.
  const char* name_text(std::string_view name);

 private:
  slc_reader* const reader_;    // null when out of memory
  std::string name_;            // the name being looked up
  std::string text_;            // the dialog script, handed over by swapping
  ScriptOutput script_{text_};  // puts it together and hands it to text_
};

// The tool's one guard against a want of memory, around each part of a
// shader's steps: an allocation of the tool's own that fails in `part`
// leaves `result` lost to it, and the run goes on with the next shader.
// False when that happened.
template <class Part>
bool guard_shader_step(ShaderResult& result, Part&& part) {
  try {
    part();
    return true;
  } catch (const std::bad_alloc&) {
    result.lose_to_out_of_memory();
    return false;
  }
}

// Looks `result.name` up with `reader`, for load_and_render(); a want of
// memory leaves the result lost to it, as load_and_render() tells.
SlcFound find_shader(ScriptReader& reader, ShaderResult& result);

// The load half of the shader step: loads what find_shader() found into
// `result` (its kind, its messages, whether it was lost); false when the load
// failed.  The reader's own want of memory is a value: the result is then
// lost to it.  Throws std::bad_alloc when a copy of the tool's own finds no
// memory: load_and_render() runs it under the guard.
bool load_found_shader(ScriptReader& reader, ShaderResult& result);
// Renders the loaded shader's dialog script into `script`.
void render_shader(ScriptReader& reader, ScriptOutput& script, const ShaderResult& result);

// The shader step: the load half, then the dialog script rendered into the
// output that `output_for(reader, result, loaded)` gives (null for none: a
// failed load, a kind without a script, or a shader to be read again), a
// script rendered into the reader's own buffer taken into `result`.  The
// whole step runs under guard_shader_step(), and a script that ran out of
// memory halfway is dropped.  Rendering into a file's output allocates
// nothing, so a want of memory there comes before any of the script is
// written.  The reader is released by the caller, after the result is put:
// a module's finalisation code then runs after its messages and its progress
// line are out.
template <class OutputFor>
void load_and_render(ScriptReader& reader, ShaderResult& result, OutputFor&& output_for) {
  if (result.out_of_memory) return;
  const bool ran_through = guard_shader_step(result, [&] {
    const bool loaded = load_found_shader(reader, result);
    if (result.out_of_memory) return;
    ScriptOutput* const script = output_for(reader, static_cast<const ShaderResult&>(result), loaded);
    if (script == nullptr) return;
    render_shader(reader, *script, result);
    if (script == &reader.own_script()) reader.take_script(result);
  });
  if (!ran_through) reader.discard_script();
}

// For load_and_render(): the output files of `outputs`.
inline auto into_files(const DialogOutputs& outputs) {
  return [&outputs](ScriptReader&, const ShaderResult& result, bool loaded) {
    return loaded ? output_for_kind(result.kind, outputs) : nullptr;
  };
}

// True when the last load of `reader` failed for want of a resource: memory,
// or descriptors when opening the file (EMFILE, ENFILE, ENOMEM).
bool failed_for_a_resource(const slc_reader* reader);

// The step "put result": the messages on standard error, the progress line
// and the script kept in the result; for a result lost to a want of memory,
// only "zavedo: out of memory while reading NAME".  False when the shader
// was lost or ran out of memory: part of the input was lost, and the run must
// not end as a success.
bool put_result(const ShaderResult& result, const DialogOutputs& outputs);

// Every output handed to the system, so that a shader module's code, which
// runs as the module is loaded, finds nothing of the run in a buffer, and a
// module that crashes or exits then takes no earlier text with it.
void flush_outputs(const DialogOutputs& outputs);

// The steps for shader `shader_name` with `reader`, the script rendered
// straight into its output, every output flushed before a module loads, and
// the reader released at the end.  False as put_result().
bool write_dialog_script(ScriptReader& reader, std::string_view shader_name, const DialogOutputs& outputs);

// write_dialog_script() for each of the `count` shader arguments (each
// ending in ".slc"), in order; `after_each` runs after each.  False when a
// shader was lost, as put_result() tells.
bool write_dialog_scripts(ScriptReader& reader, char* const* arguments, std::size_t count, const DialogOutputs& outputs,
                          const std::function<void()>& after_each);

#endif  // ZAVEDO_SHADER_STEP_H
