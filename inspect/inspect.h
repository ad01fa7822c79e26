// The parvex command: loads compiled shaders through the reader's public
// interface, exactly as zavedo finds them, and shows what the reader knows.
#ifndef PARVEX_INSPECT_H
#define PARVEX_INSPECT_H

#include <string>
#include <vector>

#include "tool/name_list.h"

struct InspectOptions {
  std::vector<std::string> search_paths;  // -p values, handed to slc_set_path() in order
  std::vector<std::string> params;        // --param values; empty shows every argument
  bool json = false;                      // --json: one JSON object per shader
  bool runstats = false;                  // --runstats: each report gives its load time
  NameList names;                         // shader names as given on the command line and in lists
};

enum class Command { inspect, help, version, usage_error, bad_list };

// Reads the command line; a word "@FILE" that does not end in ".slc" stands
// for the names in the list FILE.  For a usage error or a list that cannot
// be read, `problem` says what is wrong.
Command parse_options(int argc, char** argv, InspectOptions& options, std::string& problem);

// Runs the command over `argv`; returns the exit status: 0 when every shader
// loaded (and had every --param asked for), 1 otherwise, 2 for a usage error
// or a list that cannot be read.
int run_inspect(int argc, char** argv);

#endif  // PARVEX_INSPECT_H
