/*
 * Turns argv into a CommandLine and prints the answers that need no shader work. read_command_line
 * looks at the first argument for an option, then walks the rest, gathering shader names and
 * reading each list where it stands. The walk ends at the end of argv, at a name without the
 * suffix, or at a list problem, which turns the request into a refusal. The caller passes requests
 * other than walk to answer_request, and a recorded stop to warn_of_stop.
 */
#include "tool/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "tool/shader_arguments.h"

namespace {

constexpr int exit_usage = 2;

constexpr const char* usage_text =
    "Usage: zavedo [NAME.slc | @LIST]...\n"
    "       zavedo --help | --version\n"
    "Write a Houdini dialog script for each compiled RenderMan shader named:\n"
    "surface, light, displacement and volume shaders go to RMshader.ds,\n"
    "RMlight.ds, RMdisplace.ds and RMatmosphere.ds in the current directory,\n"
    "which every run replaces.  One progress line per shader goes to standard\n"
    "output.\n"
    "\n"
    "Each NAME.slc names a shader by its file name.  The arguments are taken in\n"
    "order; the first that does not end in \".slc\" ends them, with a warning.\n"
    "@LIST stands for the names in the file LIST, one a line, in its place\n"
    "(@- reads them from standard input); an argument that ends in \".slc\" is\n"
    "always a shader.  A first argument \"--\" ends the options.\n"
    "\n"
    "Environment:\n"
    "  ZARNSHADERS      the shader search path, directories separated by ':'\n"
    "                   or ';'; when it is not set, SHADERS\n"
    "  ZAVEDO_JOBS      how many threads read shaders (default: the processors\n"
    "                   zavedo may run on, at most 16)\n"
    "  ZAVEDO_LISTINGS  off: search directories are never listed; on (the\n"
    "                   default): each once that pays; eager: each at its\n"
    "                   first look-up\n"
    "\n"
    "Exit status: 0 when every shader file found was read and every output\n"
    "written, 1 when not, 2 for an unknown option or a list that cannot be\n"
    "read; then no file is touched.\n";

// The suffix wins over the dash, so "-x.slc" is a shader, while a lone "-" counts as an option.
bool is_option(const char* argument) { return argument[0] == '-' && !has_slc_suffix(argument); }

// The option `option`'s request; an unknown one is refused.
void take_option(std::string_view option, CommandLine& command) {
  if (option == "--help") {
    command.request = CommandLine::help;
  } else if (option == "--version") {
    command.request = CommandLine::version;
  } else {
    command.request = CommandLine::refused;
    // The text holds its own line break but no final one, because answer_request adds the
    // command's name and the line end.
    command.problem = "unknown option '" + std::string(option) + "'\nTry 'zavedo --help' for more information.";
  }
}

// Adds the names of the list `source` as the walk takes them; once one stops
// the walk, the rest are only counted.  False after a problem with the list.
bool take_list(const char* source, CommandLine& command) {
  const ListProblem problem = read_name_list(source, [&command, source](std::string_view name, std::size_t line) {
    // The stop can only come from this same list, since the caller leaves its loop as soon as one
    // is set.
    if (command.stop) {
      ++command.stop->not_looked_at;
    } else if (has_slc_suffix(name)) {
      command.shaders.add_copy(name);
    } else {
      command.stop = WalkStop{std::string(name), source, line, 0};
    }
  });
  if (problem.kind == ListProblem::none) return true;
  // This holds even if a stop was already recorded: a list that fails after its stopping name
  // still refuses the whole run.
  command.request = CommandLine::refused;
  command.problem = describe_list_problem(problem, source);
  return false;
}

// The output is lost when standard output cannot be written: that is a
// failure, with its reason.
int print_answer(const char* text) {
  std::fputs(text, stdout);
  // Standard output may be buffered, so a failed write may show only at the flush; ferror also
  // catches one that happened earlier, in fputs.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "zavedo: error writing standard output: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

CommandLine read_command_line(int argc, char** argv) {
  CommandLine command;
  int next = 1;
  if (argc > 1 && is_option(argv[1])) {
    if (std::strcmp(argv[1], "--") != 0) {
      take_option(argv[1], command);
      return command;
    }
    // Only argv[1] is tested as an option, so a later "-x" stops the walk as an ordinary argument.
    next = 2;
  }
  for (; next < argc; ++next) {
    char* const argument = argv[next];
    // Tested before list_source, so that "@x.slc" is taken as a shader and not as a list.
    if (has_slc_suffix(argument)) {
      command.shaders.add_borrowed(argument);
      continue;
    }
    if (const char* source = list_source(argument)) {
      if (!take_list(source, command)) return command;
    } else {
      command.stop = WalkStop{argument, "", 0, 0};
    }
    if (command.stop) {
      // Adds the arguments after this one to the names already counted in the list. For "a.slc @L
      // b.slc @M", where L holds x.slc, bad, y.slc and z.slc, the list leaves 2 and argv adds 5 -
      // 2 - 1 = 2, giving 4.
      command.stop->not_looked_at += static_cast<std::size_t>(argc - next - 1);
      break;
    }
  }
  return command;
}

int answer_request(const CommandLine& command) {
  switch (command.request) {
    case CommandLine::help:
      return print_answer(usage_text);
    case CommandLine::version:
      // ZAVEDO_VERSION has to be a string literal, as it is joined to its neighbours at compile
      // time.
      return print_answer("zavedo " ZAVEDO_VERSION "\n");
    case CommandLine::refused:
      std::fprintf(stderr, "zavedo: %s\n", command.problem.c_str());
      return exit_usage;
    case CommandLine::walk:
      break;
  }
  return 0;
}

void warn_of_stop(const WalkStop& stop) {
  std::string where = "'" + stop.name + "'";
  // An empty list source marks a stop at a command-line argument, which has no line to report.
  if (!stop.list.empty()) where += " (line " + std::to_string(stop.line) + " of " + list_title(stop.list) + ")";
  std::string left = "nothing followed it";
  if (stop.not_looked_at == 1) left = "1 argument after it was not looked at";
  if (stop.not_looked_at > 1) left = std::to_string(stop.not_looked_at) + " arguments after it were not looked at";
  std::fprintf(stderr, "zavedo: warning: %s does not end in .slc: stopped there; %s\n", where.c_str(), left.c_str());
}
