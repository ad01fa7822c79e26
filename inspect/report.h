// The two reports of one load: a text for people and a JSON object for
// scripts, both formed from the reader's queries alone.
#ifndef PARVEX_INSPECT_REPORT_H
#define PARVEX_INSPECT_REPORT_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "parvex/parvex.h"

// What one load gave, beside what the reader holds.
struct LoadOutcome {
  std::string request;                                // the shader name as the command line gave it
  SlcFound form = SLC_FOUND_NONE;                     // what the search found
  std::string file;                                   // the path of what it found; empty when nothing was
  bool loaded = false;                                // the load gave 0
  std::string messages;                               // the reader's messages of the load, as it would print them
  std::optional<std::chrono::nanoseconds> load_time;  // the find and the load, on a monotonic clock (--runstats)
};

// The report of the shader that `reader` holds (or failed to load), listing
// `shown` as its arguments.
std::string text_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown);
std::string json_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown);

#endif  // PARVEX_INSPECT_REPORT_H
