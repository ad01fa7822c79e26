// The one way a shader goes through the tool, in two steps: "load for
// script" finds and loads it and renders what it gives into a ShaderResult;
// "put result" writes that result to the outputs, at the shader's turn.  The
// serial walk runs both at once; the read-ahead runs the first on any
// reading thread and the second in command-line order.
#ifndef ZAVEDO_SHADER_STEP_H
#define ZAVEDO_SHADER_STEP_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/dialog_script.h"

// What loading one shader gave, until it is put.
// A script whose text grew past this is given back once put, so that a few
// large shaders do not hold their memory for the rest of the run.
constexpr std::size_t kept_script_capacity = 1 << 18;

struct ShaderResult {
  std::string name;                 // the argument without ".slc"
  ArgType kind = ARG_TYPE_UNKNOWN;  // the kind after a successful load; its progress line's word
  bool read = true;                 // false: its file was found but could not be read or opened for want of a resource
  bool out_of_memory = false;       // the step ran out of memory: nothing of it is put but a message
  std::vector<std::string> messages;  // the reader's messages, each as it printed it
  std::string script;                 // its dialog script, when not put straight into its output

  // Empty again, keeping the memory of an ordinary script for the next one.
  void clear();
  // What is left of a load that ran out of memory: nothing but the fact.
  void lose_to_out_of_memory();
};

// A reader with what the tool reads with: its messages go to the result of
// the load in progress, and its dialog scripts are put together in a buffer
// of its own, which stays in this thread's cache, and taken from it in one
// piece.
class ScriptReader {
 public:
  ScriptReader();  // usable() is false when out of memory
  ~ScriptReader();
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  bool usable() const { return reader_ != nullptr; }
  slc_reader* reader() const { return reader_; }
  // Where the messages of the next find or load go.
  void collect_messages_in(ShaderResult& result) { result_ = &result; }

  // `outputs` with each dialog-script output replaced by this reader's
  // buffer (a null one stays null) and no progress output.
  DialogOutputs own_scripts(const DialogOutputs& outputs);
  // Puts the next script together in `buffer` (empty), whose room is kept:
  // a large one then takes no series of growing copies.
  void use_buffer(std::string&& buffer);
  // Moves what was put into own_scripts() into `result.script`.
  void take_script(ShaderResult& result);
  // Drops what was put into own_scripts() since the last take_script(): the
  // part of a script whose rendering ran out of memory, which must not
  // begin the next one.
  void discard_script();

 private:
  static void keep_message(void* user, const char* message);

  slc_reader* const reader_;        // null when out of memory
  ShaderResult* result_ = nullptr;  // where the messages of the current load go
  std::string text_;                // the dialog script, handed over by swapping
  ScriptOutput script_{text_};      // puts it together and hands it to text_
};

// The step "load for script", in its three parts.  Looks `result.name` up.
SlcFound find_for_script(ScriptReader& reader, ShaderResult& result);
// Loads what find_for_script() found; false when the load failed.  Throws
// std::bad_alloc when a message of the load found no memory.
bool load_found_for_script(ScriptReader& reader, ShaderResult& result);
// Renders the loaded shader's dialog script into the output for its kind in
// `scripts` (none for a kind without one).  The reader is released after
// the result is put: a module's finalisation code then runs after its
// messages and its progress line are out, as it did when the reader printed
// them itself.
void render_for_script(ScriptReader& reader, const DialogOutputs& scripts, ShaderResult& result);

// True when the last load of `reader` failed for want of a resource: memory,
// or descriptors when opening the file (EMFILE, ENFILE, ENOMEM).
bool failed_for_a_resource(const slc_reader* reader);

// The step "put result": the messages on standard error, each with a write
// of its own as the reader makes them, the progress line and the script kept
// in the result; for a result lost to a want of memory, only
// "zavedo: out of memory while reading NAME".  False when the shader's file
// was found but could not be read or opened for want of a resource (memory,
// descriptors): part of the input was lost, and the run must not end as a
// success.
bool put_result(const ShaderResult& result, std::string_view shader_name, const DialogOutputs& outputs);

// Every output handed to the system, so that a shader module's code, which
// runs as the module is loaded, finds nothing of the run in a buffer, and a
// module that crashes or exits then takes no earlier text with it.
void flush_outputs(const DialogOutputs& outputs);

// Both steps for shader `shader_name` with `reader`, the script rendered
// straight into its output, every output flushed before a module loads, and
// the reader released at the end.  A step that runs out of memory leaves the
// shader out, with its message; the run goes on with the next one.
bool write_dialog_script(ScriptReader& reader, std::string_view shader_name, const DialogOutputs& outputs);

// write_dialog_script() for each of the `count` shader arguments (each
// ending in ".slc"), in order; `after_each` runs after each.  False when a
// shader was lost, as put_result() tells.
bool write_dialog_scripts(ScriptReader& reader, char* const* arguments, std::size_t count, const DialogOutputs& outputs,
                          const std::function<void()>& after_each);

#endif  // ZAVEDO_SHADER_STEP_H
