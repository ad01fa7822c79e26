/*
 * Makes temporary directories and FIFOs and edits the process environment through plain POSIX
 * calls.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include "common/test_system.h"

std::filesystem::path make_temporary_directory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's in `pattern`.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void set_variable(const char* name, const char* value) {
  setenv(name, value, 1);
  // localtime_r need not reread TZ, so the change is applied here.
  if (std::string_view(name) == "TZ") tzset();
}

void unset_variable(const char* name) {
  unsetenv(name);
  if (std::string_view(name) == "TZ") tzset();
}

bool make_fifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0644) == 0; }

const char* expected_text_variant() { return ""; }
