#include "inspect/inspect.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "inspect/report.h"
#include "inspect/stderr_capture.h"
#include "parvex/parvex.h"

namespace {

constexpr int exit_usage = 2;

constexpr const char* help_text =
    "Usage: parvex [options] NAME...\n"
    "Show what the shader argument reader finds for each compiled shader NAME:\n"
    "its kind, its own name, the file found and every argument.\n"
    "\n"
    "NAME is taken as zavedo takes it, with or without \".slc\": plastic and\n"
    "plastic.slc both look for plastic.intelnt.slc, then plastic.slc, in the\n"
    "current directory, along the -p path and along ZARNSHADERS (else SHADERS).\n"
    "\n"
    "Options:\n"
    "  -p PATH        set the user search path (directories separated by ':' or\n"
    "                 ';'); a leading '&' appends PATH to the path set so far\n"
    "  --param NAME   show only the argument NAME; may be given more than once\n"
    "  --json         print one JSON object per shader, each on one line\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every shader loaded, 1 when one did not (or lacked an\n"
    "argument asked for), 2 for a usage error.\n";

// The name zavedo hands to the reader for a command-line word: the word
// without its ".slc".
std::string reader_name(const std::string& word) {
  constexpr std::string_view suffix = ".slc";
  const bool has_suffix =
      word.size() >= suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0;
  return has_suffix ? word.substr(0, word.size() - suffix.size()) : word;
}

// Passes the reader's messages on, ending the last one's line where the
// reader did not.
void pass_on(const std::string& messages) {
  if (messages.empty()) return;
  std::fwrite(messages.data(), 1, messages.size(), stderr);
  if (messages.back() != '\n') std::fputc('\n', stderr);
}

void report_failure(const std::string& request) {
  const char* found = slc_found_path();
  if (found != nullptr) {
    std::fprintf(stderr, "parvex: cannot load shader %s from %s\n", request.c_str(), found);
  } else {
    std::fprintf(stderr, "parvex: cannot find shader %s\n", request.c_str());
  }
}

// The arguments to show: all of them, or those that --param names.  False
// when the shader lacks one of those.
bool select_arguments(const InspectOptions& options, const std::string& request,
                      std::vector<const SHADER_ARG*>& shown) {
  if (options.params.empty()) {
    for (int position = 1; position <= slc_arg_count(); ++position) shown.push_back(slc_arg_by_index(position));
    return true;
  }
  bool all_found = true;
  for (const std::string& name : options.params) {
    const SHADER_ARG* arg = slc_arg_by_name(name.c_str());
    if (arg != nullptr) {
      shown.push_back(arg);
    } else {
      std::fprintf(stderr, "parvex: shader %s has no argument %s\n", request.c_str(), name.c_str());
      all_found = false;
    }
  }
  return all_found;
}

// Loads, reports and releases one shader; false when it failed to load or
// lacked an argument asked for.
bool inspect_shader(const InspectOptions& options, const std::string& request) {
  LoadOutcome outcome;
  outcome.request = request;
  outcome.shader_name = reader_name(request);
  outcome.messages = capture_stderr([&outcome] { outcome.loaded = slc_load_shader(outcome.shader_name.c_str()) == 0; });
  pass_on(outcome.messages);

  std::vector<const SHADER_ARG*> shown;
  bool complete = outcome.loaded;
  if (outcome.loaded) {
    complete = select_arguments(options, request, shown);
  } else {
    report_failure(request);
  }
  const std::string report = options.json ? json_report(outcome, shown) : text_report(outcome, shown);
  std::fwrite(report.data(), 1, report.size(), stdout);
  slc_release_shader();
  return complete;
}

int usage_error(const std::string& problem) {
  std::fprintf(stderr, "parvex: %s\nTry 'parvex --help' for more information.\n", problem.c_str());
  return exit_usage;
}

// False (after a message) when standard output lost data.
bool flush_output() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "parvex: error writing standard output: %s\n", std::strerror(errno));
  return false;
}

}  // namespace

int run_inspect(int argc, char** argv) {
  InspectOptions options;
  std::string problem;
  switch (parse_options(argc, argv, options, problem)) {
    case Command::usage_error:
      return usage_error(problem);
    case Command::help:
      std::fputs(help_text, stdout);
      return flush_output() ? 0 : 1;
    case Command::version:
      std::fputs("parvex " PARVEX_TOOL_VERSION "\n", stdout);
      return flush_output() ? 0 : 1;
    case Command::inspect:
      break;
  }
  for (const std::string& path : options.search_paths) slc_set_path(path.c_str());
  bool all_loaded = true;
  for (const std::string& name : options.names) all_loaded = inspect_shader(options, name) && all_loaded;
  return flush_output() && all_loaded ? 0 : 1;
}
