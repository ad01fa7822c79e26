// The command line of parvex: options may stand anywhere before "--"; the
// other words are shader names.
#include <cstring>

#include "inspect/inspect.h"

namespace {

// An option that takes a value: "-p PATH" or "-pPATH", "--param NAME" or
// "--param=NAME".
struct ValueOption {
  const char* name;
  std::vector<std::string> InspectOptions::*values;
};

constexpr ValueOption value_options[] = {
    {"-p", &InspectOptions::search_paths},
    {"--param", &InspectOptions::params},
};

enum class Match { none, bare, glued };

// How `word` gives option `name`: not at all, bare (the value is the next
// word) or with its value glued on, after the name of a short option or
// after '=' for a long one.
Match match_option(const char* word, const char* name, std::string& glued) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(word, name, length) != 0) return Match::none;
  const char* rest = word + length;
  if (*rest == '\0') return Match::bare;
  const bool is_long = name[1] == '-';
  if (is_long && *rest != '=') return Match::none;
  glued = is_long ? rest + 1 : rest;
  return Match::glued;
}

// Takes `argv[i]` when it is a value option, with its value; false when it
// is none.  A missing value sets `problem`.
bool take_value_option(int argc, char** argv, int& i, InspectOptions& options, std::string& problem) {
  for (const ValueOption& option : value_options) {
    std::string value;
    const Match match = match_option(argv[i], option.name, value);
    if (match == Match::none) continue;
    if (match == Match::bare) {
      if (i + 1 >= argc) {
        problem = std::string("option '") + option.name + "' needs an argument";
        return true;
      }
      value = argv[++i];
    }
    (options.*option.values).push_back(value);
    return true;
  }
  return false;
}

}  // namespace

Command parse_options(int argc, char** argv, InspectOptions& options, std::string& problem) {
  bool only_names = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (only_names || word[0] != '-' || word[1] == '\0') {
      options.names.emplace_back(word);
    } else if (std::strcmp(word, "--") == 0) {
      only_names = true;
    } else if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0) {
      return Command::help;
    } else if (std::strcmp(word, "--version") == 0) {
      return Command::version;
    } else if (std::strcmp(word, "--json") == 0) {
      options.json = true;
    } else if (!take_value_option(argc, argv, i, options, problem)) {
      problem = std::string("unknown option '") + word + "'";
    }
    if (!problem.empty()) return Command::usage_error;
  }
  if (options.names.empty()) {
    problem = "no shader name given";
    return Command::usage_error;
  }
  return Command::inspect;
}
