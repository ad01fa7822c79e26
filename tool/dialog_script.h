// Writing one compiled shader as a Houdini dialog script.
#ifndef ZAVEDO_DIALOG_SCRIPT_H
#define ZAVEDO_DIALOG_SCRIPT_H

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

#endif  // ZAVEDO_DIALOG_SCRIPT_H
