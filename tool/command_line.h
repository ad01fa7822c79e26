// What zavedo's command line asks for, decided before any output is touched:
// an option's answer, or the walk over shader names with every list it
// reaches already read, so that neither a typo nor a list that cannot be read
// empties a file.
#ifndef ZAVEDO_COMMAND_LINE_H
#define ZAVEDO_COMMAND_LINE_H

#include <cstddef>
#include <optional>
#include <string>

#include "tool/name_list.h"

// Where the walk stops, at an argument or a listed name that does not end in
// ".slc".
struct WalkStop {
  std::string name;               // that argument or name
  std::string list;               // the source of the list holding it; empty for an argument
  std::size_t line = 0;           // its line in that list
  std::size_t not_looked_at = 0;  // the names and arguments after it; a list not reached counts as one
};

struct CommandLine {
  enum Request {
    walk,     // write the dialog scripts of `shaders`
    help,     // --help
    version,  // --version
    refused,  // an unknown option or a list that cannot be taken; `problem` says why
  };
  Request request = walk;
  NameList shaders;              // walk: the shader arguments, in order, lists read in place
  std::optional<WalkStop> stop;  // walk: set when the walk stops before the end
  std::string problem;           // refused: the message, without the command's name and line end
};

// Reads `argv`.  A first argument that begins with '-' and does not end in
// ".slc" is an option ("--" ends the options); an argument "@FILE" that does
// not end in ".slc" stands for the names in the list FILE.  Lists after the
// stop are not read.
CommandLine read_command_line(int argc, char** argv);

// For a request other than walk: writes its answer (the usage, the version
// or the problem) and gives the exit status.
int answer_request(const CommandLine& command);

// Warns on standard error that the walk stopped at `stop`.
void warn_of_stop(const WalkStop& stop);

#endif  // ZAVEDO_COMMAND_LINE_H
