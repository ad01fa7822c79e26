// The command line of parvex, read with getopt_long: options may stand
// anywhere before "--"; the other words are shader names and lists of them.
#include <getopt.h>

#include "inspect/inspect.h"

namespace {

// getopt_long's values of the options that have no short form; above any
// character, so that an error's optopt tells a long option from a short one.
enum LongOnly { param_option = 256, json_option, runstats_option, help_option, version_option };

constexpr option long_options[] = {
    {"param", required_argument, nullptr, param_option}, {"json", no_argument, nullptr, json_option},
    {"runstats", no_argument, nullptr, runstats_option}, {"help", no_argument, nullptr, help_option},
    {"version", no_argument, nullptr, version_option},   {nullptr, 0, nullptr, 0},
};

// '-': every shader name comes back in place, as option 1, whatever
// POSIXLY_CORRECT says; ':': a missing value comes back as ':', and getopt
// prints nothing of its own.
constexpr const char* short_options = "-:p:h";

// The long option of value `value`, as the messages name it.
std::string long_name(int value) {
  for (const option& entry : long_options) {
    if (entry.val == value) return std::string("--") + entry.name;
  }
  return "--";
}

bool takes_no_value(int value) {
  for (const option& entry : long_options) {
    if (entry.val == value) return entry.has_arg == no_argument;
  }
  return false;
}

// The option that getopt_long just refused.  A long option is named by the
// whole word the user wrote (with any "=VALUE"), which getopt_long has just
// passed; a short one by its letter.
std::string refused_option(char** argv) {
  const bool is_long = optopt == 0 || optopt >= param_option;
  return is_long ? std::string(argv[optind - 1]) : std::string("-") + static_cast<char>(optopt);
}

// Adds `word` to the names: the names of a list for "@FILE", else the word
// itself.  False, with the problem, when the list cannot be read.
bool take_name(char* word, InspectOptions& options, std::string& problem) {
  const char* const source = list_source(word);
  if (source == nullptr) {
    options.names.add_borrowed(word);
    return true;
  }
  const ListProblem listed =
      read_name_list(source, [&options](std::string_view name, std::size_t) { options.names.add_copy(name); });
  if (listed.kind == ListProblem::none) return true;
  problem = describe_list_problem(listed, source);
  return false;
}

}  // namespace

Command parse_options(int argc, char** argv, InspectOptions& options, std::string& problem) {
  opterr = 0;
  for (int option; (option = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1;) {
    switch (option) {
      case 1:
        if (!take_name(optarg, options, problem)) return Command::bad_list;
        break;
      case 'p':
        options.search_paths.emplace_back(optarg);
        break;
      case param_option:
        options.params.emplace_back(optarg);
        break;
      case json_option:
        options.json = true;
        break;
      case runstats_option:
        options.runstats = true;
        break;
      case 'h':
      case help_option:
        return Command::help;
      case version_option:
        return Command::version;
      case ':':
        // BSD's getopt_long, and so MinGW-w64's, gives ':' as well for a
        // value handed to an option that takes none, which glibc's refuses.
        if (takes_no_value(optopt)) {
          problem = "unknown option '" + refused_option(argv) + "'";
        } else {
          problem = "option '" + (optopt == 'p' ? std::string("-p") : long_name(optopt)) + "' needs an argument";
        }
        return Command::usage_error;
      default:
        problem = "unknown option '" + refused_option(argv) + "'";
        return Command::usage_error;
    }
  }
  // The words after "--" are names and lists, whatever they look like.
  for (int i = optind; i < argc; ++i) {
    if (!take_name(argv[i], options, problem)) return Command::bad_list;
  }
  if (options.names.empty()) {
    problem = "no shader name given";
    return Command::usage_error;
  }
  return Command::inspect;
}
