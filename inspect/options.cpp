// The command line of parvex: options may stand anywhere before "--"; the
// remaining words are shader names.
#include <cstring>

#include "inspect/inspect.h"

namespace {

// The value of an option that takes one: glued to it ("-pPATH",
// "--param=NAME") or the next word.  False when there is none.
bool option_value(const char* word, std::size_t option_length, int argc, char** argv, int& i,
                  std::string& value) {
  const char* rest = word + option_length;
  const bool is_long = word[1] == '-';
  if (is_long ? *rest == '=' : *rest != '\0') {
    value = is_long ? rest + 1 : rest;
    return true;
  }
  if (i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

bool starts_option(const char* word, const char* option) {
  const std::size_t length = std::strlen(option);
  if (std::strncmp(word, option, length) != 0) return false;
  // Short options may carry their value glued on; long ones only after '='.
  return word[1] != '-' || word[length] == '\0' || word[length] == '=';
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
    } else if (starts_option(word, "-p") || starts_option(word, "--param")) {
      const bool is_path = word[1] == 'p';
      std::string value;
      if (!option_value(word, is_path ? 2 : 7, argc, argv, i, value)) {
        problem = std::string("option '") + (is_path ? "-p" : "--param") + "' needs an argument";
        return Command::usage_error;
      }
      (is_path ? options.search_paths : options.params).push_back(value);
    } else {
      problem = std::string("unknown option '") + word + "'";
      return Command::usage_error;
    }
  }
  if (options.names.empty()) {
    problem = "no shader name given";
    return Command::usage_error;
  }
  return Command::inspect;
}
