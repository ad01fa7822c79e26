// Writing one compiled shader as a Houdini dialog script.
#ifndef ZAVEDO_DIALOG_SCRIPT_H
#define ZAVEDO_DIALOG_SCRIPT_H

#include <cstdio>

// Where the dialog script of each shader kind goes; a null file takes nothing.
struct DialogOutputs {
  std::FILE* volume = nullptr;        // "RMatmosphere.ds"
  std::FILE* displacement = nullptr;  // "RMdisplace.ds"
  std::FILE* light = nullptr;         // "RMlight.ds"
  std::FILE* surface = nullptr;       // "RMshader.ds"
};

// Loads `shader_name` (a compiled shader name without ".slc"), prints its
// progress line on standard output and, for a surface, light, displacement or
// volume shader, appends its dialog script to the matching output.
void write_dialog_script(const char* shader_name, const DialogOutputs& outputs);

#endif  // ZAVEDO_DIALOG_SCRIPT_H
