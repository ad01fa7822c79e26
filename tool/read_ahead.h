// Shaders read on worker threads and written in command-line order.
#ifndef ZAVEDO_READ_AHEAD_H
#define ZAVEDO_READ_AHEAD_H

#include <cstddef>
#include <functional>

#include "tool/shader_step.h"

// How the read-ahead reads.
struct ReadAheadSettings {
  std::size_t threads = 1;                        // reading threads, the calling one among them
  SlcListingMode listing_mode = SLC_LISTINGS_ON;  // the search cache of the readers it makes
};

// Does what write_dialog_script() does for each of the `count` shader
// arguments (each ending in ".slc"), in order, with the shaders found, read
// and turned into text ahead of their turn on up to `settings.threads`
// reading threads, the calling one with `reader` among them.  Everything is
// written on the calling thread, in command-line order, so that every
// output, and standard output and standard error on one terminal, read
// exactly as a serial run; shader modules load by the module rule
// (read_ahead_scheduler.h).  `after_each` runs after each shader is
// written.  False when a shader was lost.
bool write_dialog_scripts_ahead(ScriptReader& reader, char* const* arguments, std::size_t count,
                                const DialogOutputs& outputs, const ReadAheadSettings& settings,
                                const std::function<void()>& after_each);

#endif  // ZAVEDO_READ_AHEAD_H
