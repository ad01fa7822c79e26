// The text of a Houdini dialog script, and where it goes.
#ifndef ZAVEDO_DIALOG_SCRIPT_H
#define ZAVEDO_DIALOG_SCRIPT_H

#include <string_view>

#include "parvex/parvex.h"
#include "tool/script_output.h"

// Where the dialog script of each shader kind goes, and where the progress
// lines go; a null output takes nothing.
struct DialogOutputs {
  ScriptOutput* volume = nullptr;        // "RMatmosphere.ds"
  ScriptOutput* displacement = nullptr;  // "RMdisplace.ds"
  ScriptOutput* light = nullptr;         // "RMlight.ds"
  ScriptOutput* surface = nullptr;       // "RMshader.ds"
  ScriptOutput* progress = nullptr;      // standard output
};

// The text of a dialog script, without the reader.

// The "command" block's opening, up to the first parm block.
void put_script_header(ScriptOutput& script, std::string_view shader_name);
// The parm block of one argument.
void put_parm(ScriptOutput& script, const SHADER_ARG& arg);

// The dialog script of shader `shader_name`, whose arguments are arg_at(1)
// to arg_at(count), as references to SHADER_ARG records.
template <class ArgAt>
void put_dialog_script(ScriptOutput& script, std::string_view shader_name, int count, ArgAt arg_at) {
  put_script_header(script, shader_name);
  for (int position = 1; position <= count; ++position) put_parm(script, arg_at(position));
  script << "}\n";
}

// Where each shader's text goes.

// The output for shaders of `kind`, or null when the kind gets no dialog script.
ScriptOutput* output_for_kind(ArgType kind, const DialogOutputs& outputs);

// "Processing shader = NAME (KIND)" on the progress output; `kind` is
// ARG_TYPE_UNKNOWN for a shader that did not load.
void put_progress_line(const DialogOutputs& outputs, std::string_view shader_name, ArgType kind);

#endif  // ZAVEDO_DIALOG_SCRIPT_H
