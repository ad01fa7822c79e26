// What the command line's arguments are: compiled shader file names, each
// naming its shader by the name without the extension.
#ifndef ZAVEDO_SHADER_ARGUMENTS_H
#define ZAVEDO_SHADER_ARGUMENTS_H

#include <cstring>
#include <string_view>

#include "parvex/parvex.h"

constexpr std::size_t slc_extension_length = sizeof SLC_FILE_EXTENSION - 1;

// True when `argument` ends in ".slc" (case-sensitive).
inline bool has_slc_suffix(std::string_view argument) { return argument.ends_with(SLC_FILE_EXTENSION); }

// The shader an argument that has_slc_suffix() accepts names: the argument
// without its ".slc", a directory part included, in the argument itself, so
// that no memory is needed for it.
inline std::string_view shader_name_in(const char* argument) {
  return {argument, std::strlen(argument) - slc_extension_length};
}

#endif  // ZAVEDO_SHADER_ARGUMENTS_H
