// The two reports of one load: a text for people and a JSON object for
// scripts, both formed from the reader's queries alone.
#ifndef PARVEX_INSPECT_REPORT_H
#define PARVEX_INSPECT_REPORT_H

#include <string>
#include <vector>

#include "parvex/parvex.h"

// The form of the file that slc_reader_find() found.
enum class FoundForm { none = 0, module = 1, text = 2 };

// What one load gave, beside what the reader holds.
struct LoadOutcome {
  std::string request;                 // the shader name as the command line gave it
  FoundForm form = FoundForm::none;    // what the search found
  bool loaded = false;                 // the load gave 0
  SlcReason reason = SLC_REASON_NONE;  // why it failed
  std::string messages;                // the reader's messages of the load, as it would print them
};

// The report of the shader that `reader` holds (or failed to load), listing
// `shown` as its arguments.
std::string text_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown);
std::string json_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown);

#endif  // PARVEX_INSPECT_REPORT_H
