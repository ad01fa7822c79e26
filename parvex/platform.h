// The platform calls of the reader, one small file per concern
// (platform_files.cpp, platform_dynlib.cpp, platform_environment.cpp); the
// rest of the reader stays portable.
#ifndef PARVEX_PLATFORM_H
#define PARVEX_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Files ----------------------------------------------------------------

bool platform_path_exists(const char* path);

enum class OpenResult { opened, failed, not_regular_file };
// Opens the file at `path` for reading, never blocking (a FIFO or a device
// does not wait for a writer), and keeps it open only when it is a regular
// file: then `fd` and `size` describe it.  On `failed`, `error` is the errno.
OpenResult platform_open_regular_file(const char* path, int& fd, std::uint64_t& size, int& error);
void platform_close_file(int fd);
// The device and inode of the current directory; false when it cannot be examined.
bool platform_current_directory(std::uint64_t& device, std::uint64_t& inode);
// Reads up to `size` bytes, again where a signal interrupted the read: the
// count, 0 at the end of the file, or -1 with `error` set.
long platform_read(int fd, unsigned char* buffer, std::size_t size, int& error);
// The text of system error `error_number`, safe on any thread.
std::string platform_error_text(int error_number);

// ---- Environment ----------------------------------------------------------

// The value of environment variable `name`, or null when it is not set.
const char* platform_getenv(const char* name);

// ---- Dynamic libraries ----------------------------------------------------

// Loads a dynamic library; on failure gives null and fills `error` with the
// loader's description, taken on this thread right after the failing call.
void* platform_load_library(const char* path, std::string& error);
// The address of exported data `name`, or null; `size` gets the size of the
// object there, or 0 when the platform does not tell it.
void* platform_find_symbol(void* library, const char* name, std::size_t& size);
void platform_unload_library(void* library);

#endif  // PARVEX_PLATFORM_H
