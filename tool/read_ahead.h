// Shaders read on worker threads and written in command-line order.
#ifndef ZAVEDO_READ_AHEAD_H
#define ZAVEDO_READ_AHEAD_H

#include <cstddef>
#include <functional>

#include "tool/dialog_script.h"

// Does what write_dialog_script() does for each of the `count` shader
// arguments (each ending in ".slc"), in order, with the shaders found, read
// and turned into text ahead of their turn on up to `threads` worker
// threads.  Everything is written on the calling thread, in command-line
// order: each shader's reader messages on standard error, then its progress
// line, then its dialog script, so that every output, and standard output
// and standard error on one terminal, read exactly as a serial run.  Shader
// modules are only found ahead and are loaded at their turn by
// write_dialog_script() itself.  `after_each` runs after each shader is
// written.  False when a shader's file was found but could not be read, as
// write_dialog_script() tells.
bool write_dialog_scripts_ahead(char* const* arguments, std::size_t count, const DialogOutputs& outputs, int threads,
                                const std::function<void()>& after_each);

#endif  // ZAVEDO_READ_AHEAD_H
