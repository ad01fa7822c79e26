// What the tests ask of the operating system beyond the standard library,
// one file per system (test_system_posix.cpp, test_system_windows.cpp).
#ifndef ZAVEDO_TESTS_TEST_SYSTEM_H
#define ZAVEDO_TESTS_TEST_SYSTEM_H

#include <filesystem>
#include <string>

// Makes a new directory named `prefix` and six more characters under the
// system's temporary directory; throws std::runtime_error when it cannot.
std::filesystem::path make_temporary_directory(const std::string& prefix);

// Sets environment variable `name` to `value` (which may be empty), or
// removes it, for this process and the programs it starts.  TZ takes effect
// for the local time of the next conversion.
void set_variable(const char* name, const char* value);
void unset_variable(const char* name);

// The name of this system where its texts differ from Linux's ("windows"),
// or the empty text: a golden case may give expected/NAME.windows beside
// expected/NAME.
const char* expected_text_variant();

// Makes a FIFO at `path`; false where it cannot be made (there are none on
// Windows).
bool make_fifo(const std::filesystem::path& path);

#endif  // ZAVEDO_TESTS_TEST_SYSTEM_H
