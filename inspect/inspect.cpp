#include "inspect/inspect.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "inspect/report.h"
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
    "@LIST stands for the names in the file LIST, one a line (@- reads them from\n"
    "standard input).\n"
    "\n"
    "Options:\n"
    "  -p PATH        set the user search path (directories separated by ':' or\n"
    "                 ';'); a leading '&' appends PATH to the path set so far\n"
    "  --param NAME   show only the argument NAME; may be given more than once\n"
    "  --json         print one JSON object per shader, each on one line\n"
    "  --runstats     give the time each shader's search and load took\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every shader loaded, 1 when one did not (or lacked an\n"
    "argument asked for), 2 for a usage error or a list that cannot be read.\n";

// The name zavedo hands to the reader for a command-line word: the word
// without its extension.
std::string reader_name(const std::string& word) {
  constexpr std::string_view suffix = SLC_FILE_EXTENSION;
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

void report_failure(const slc_reader* reader, const LoadOutcome& outcome) {
  if (outcome.form != SLC_FOUND_NONE) {
    std::fprintf(stderr, "parvex: cannot load shader %s from %s\n", outcome.request.c_str(), outcome.file.c_str());
  } else if (slc_reader_reason(reader) == SLC_REASON_OUT_OF_MEMORY) {
    std::fprintf(stderr, "parvex: cannot load shader %s: out of memory\n", outcome.request.c_str());
  } else {
    std::fprintf(stderr, "parvex: cannot find shader %s\n", outcome.request.c_str());
  }
}

// The arguments to show: all of them, or those that --param names.  False
// when the shader lacks one of those.
bool select_arguments(const slc_reader* reader, const InspectOptions& options, const std::string& request,
                      std::vector<const SHADER_ARG*>& shown) {
  if (options.params.empty()) {
    const int count = slc_reader_arg_count(reader);
    for (int position = 1; position <= count; ++position) shown.push_back(slc_reader_arg_by_index(reader, position));
    return true;
  }
  bool all_found = true;
  for (const std::string& name : options.params) {
    const SHADER_ARG* arg = slc_reader_arg_by_name(reader, name.c_str());
    if (arg != nullptr) {
      shown.push_back(arg);
    } else {
      std::fprintf(stderr, "parvex: shader %s has no argument %s\n", request.c_str(), name.c_str());
      all_found = false;
    }
  }
  return all_found;
}

// Finds and loads one shader; the search tells the form of the file found.
// The path is taken before the load, which empties the reader when it runs
// out of memory.
LoadOutcome load(slc_reader* reader, const std::string& request, bool timed) {
  LoadOutcome outcome;
  outcome.request = request;
  const auto start = std::chrono::steady_clock::now();
  outcome.form = static_cast<SlcFound>(slc_reader_find(reader, reader_name(request).c_str()));
  if (outcome.form != SLC_FOUND_NONE) outcome.file = slc_reader_found_path(reader);
  outcome.loaded = slc_reader_load_found(reader) == 0;
  if (timed) outcome.load_time = std::chrono::steady_clock::now() - start;
  outcome.messages = slc_reader_messages(reader);
  return outcome;
}

// Loads, reports and releases one shader; false when it failed to load or
// lacked an argument asked for.
bool inspect_shader(slc_reader* reader, const InspectOptions& options, const std::string& request) {
  const LoadOutcome outcome = load(reader, request, options.runstats);
  pass_on(outcome.messages);
  std::vector<const SHADER_ARG*> shown;
  bool complete = outcome.loaded;
  if (outcome.loaded) {
    complete = select_arguments(reader, options, request, shown);
  } else {
    report_failure(reader, outcome);
  }
  const std::string report = options.json ? json_report(reader, outcome, shown) : text_report(reader, outcome, shown);
  std::fwrite(report.data(), 1, report.size(), stdout);
  slc_reader_release(reader);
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
    case Command::bad_list:
      std::fprintf(stderr, "parvex: %s\n", problem.c_str());
      return exit_usage;
    case Command::help:
      std::fputs(help_text, stdout);
      return flush_output() ? 0 : 1;
    case Command::version:
      std::fputs("parvex " PARVEX_TOOL_VERSION "\n", stdout);
      return flush_output() ? 0 : 1;
    case Command::inspect:
      break;
  }
  slc_reader* reader = slc_reader_new();
  if (reader == nullptr) {
    std::fprintf(stderr, "parvex: out of memory\n");
    return 1;
  }
  // The messages are kept, not printed, so that they can be passed on whole
  // and given in the JSON report.
  slc_reader_set_message_callback(reader, nullptr, nullptr);
  for (const std::string& path : options.search_paths) slc_reader_set_path(reader, path.c_str());
  bool all_loaded = true;
  for (const char* name : options.names) all_loaded = inspect_shader(reader, options, name) && all_loaded;
  slc_reader_free(reader);
  return flush_output() && all_loaded ? 0 : 1;
}
