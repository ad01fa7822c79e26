// Writing one compiled shader as a Houdini dialog script.
#ifndef ZAVEDO_DIALOG_SCRIPT_H
#define ZAVEDO_DIALOG_SCRIPT_H

#include <string_view>

#include "parvex/parvex.h"
#include "tool/script_output.h"

// Where the dialog script of each shader kind goes; a null output takes nothing.
struct DialogOutputs {
  ScriptOutput* volume = nullptr;        // "RMatmosphere.ds"
  ScriptOutput* displacement = nullptr;  // "RMdisplace.ds"
  ScriptOutput* light = nullptr;         // "RMlight.ds"
  ScriptOutput* surface = nullptr;       // "RMshader.ds"
};

// Loads `shader_name` (a compiled shader name without ".slc"), prints its
// progress line on standard output and, for a surface, light, displacement or
// volume shader, appends its dialog script to the matching output.
void write_dialog_script(const char* shader_name, const DialogOutputs& outputs);

// The pieces of write_dialog_script(), for shaders read on other threads.

// The output for shaders of `kind`, or null when the kind gets no dialog script.
ScriptOutput* output_for_kind(ArgType kind, const DialogOutputs& outputs);

// Prints "Processing shader = NAME (KIND)" on standard output; `kind` is
// ARG_TYPE_UNKNOWN for a shader that did not load.
void print_progress_line(const char* shader_name, ArgType kind);

// Appends the dialog script of the shader that `reader` holds, under the name
// the command line gave.
void put_dialog_script(ScriptOutput& script, std::string_view shader_name, const slc_reader* reader);

#endif  // ZAVEDO_DIALOG_SCRIPT_H
