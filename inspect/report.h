// The two reports of one load: a text for people and a JSON object for
// scripts, both formed from the reader's queries alone.
#ifndef PARVEX_INSPECT_REPORT_H
#define PARVEX_INSPECT_REPORT_H

#include <string>
#include <vector>

#include "parvex/parvex.h"

// What one slc_load_shader() gave.
struct LoadOutcome {
  std::string request;      // the shader name as the command line gave it
  std::string shader_name;  // the name handed to the reader (without ".slc")
  bool loaded = false;      // slc_load_shader() gave 0
  std::string messages;     // what the reader wrote to standard error meanwhile
};

// "module" or "text" for the file the reader found for `shader_name`, or null
// when it found none.  The module candidate is tried first, so a found path
// that ends in it names a module.
const char* found_form(const std::string& shader_name);

// The report of the held shader, listing `shown` as its arguments.  The text
// report of a failed load is empty.
std::string text_report(const LoadOutcome& outcome, const std::vector<const SHADER_ARG*>& shown);
std::string json_report(const LoadOutcome& outcome, const std::vector<const SHADER_ARG*>& shown);

#endif  // PARVEX_INSPECT_REPORT_H
