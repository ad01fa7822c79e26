#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string_view>

#include "common/test_system.h"

std::filesystem::path make_temporary_directory(const std::string& prefix) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed() ^ GetCurrentProcessId());
  std::uniform_int_distribution<int> letter(0, sizeof letters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += letters[letter(random)];
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path;
  }
  throw std::runtime_error("no temporary directory could be made");
}

// The C runtime keeps its own copy of the environment, which getenv() reads
// and which programs started with it inherit; _putenv_s() with an empty
// value removes a variable, so an empty one is made with _putenv().
void set_variable(const char* name, const char* value) {
  if (*value == '\0') {
    _putenv((std::string(name) + "=").c_str());
    SetEnvironmentVariableA(name, "");
  } else {
    _putenv_s(name, value);
  }
  if (std::string_view(name) == "TZ") _tzset();
}

void unset_variable(const char* name) {
  _putenv_s(name, "");
  if (std::string_view(name) == "TZ") _tzset();
}

bool make_fifo(const std::filesystem::path&) { return false; }

const char* expected_text_variant() { return "windows"; }
