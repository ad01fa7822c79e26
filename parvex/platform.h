// The platform calls of the reader, one small file per concern and system
// (platform_files_posix.cpp and platform_files_windows.cpp,
// platform_dynlib_posix.cpp and platform_dynlib_windows.cpp,
// platform_listing_linux.cpp and platform_listing_none.cpp,
// platform_environment_posix.cpp and platform_environment_windows.cpp), the
// build taking each system's own; the rest of the reader stays portable.
// File descriptors and error numbers are those of the C runtime on every
// system.
#ifndef PARVEX_PLATFORM_H
#define PARVEX_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Compiler -------------------------------------------------------------

// Has the compiler check the arguments of a printf-style function, where it
// can: the positions of the format and of the first argument.
#if defined(__GNUC__)
#define PARVEX_PRINTF_FORMAT(format_position, first_position) \
  __attribute__((format(printf, format_position, first_position)))
#else
#define PARVEX_PRINTF_FORMAT(format_position, first_position)
#endif

// Inlines a function that a hot loop calls from few places, where the
// compiler's own estimate would keep it out of line; plain `inline` elsewhere.
#if defined(__GNUC__)
#define PARVEX_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define PARVEX_ALWAYS_INLINE inline
#endif

// ---- Files ----------------------------------------------------------------

bool platform_path_exists(const char* path);

enum class OpenResult { opened, failed, not_regular_file };
// Opens the file at `path` for reading, never blocking (a FIFO or a device
// does not wait for a writer), and keeps it open only when it is a regular
// file: then `fd` and `size` describe it.  On `failed`, `error` is the errno.
OpenResult platform_open_regular_file(const char* path, int& fd, std::uint64_t& size, int& error);
// The two steps of platform_open_regular_file(): the open (false with
// `error` set when it failed), and the test of what `fd` opened, which
// closes it and sets it to -1 unless it is a regular file.
bool platform_open_file(const char* path, int& fd, int& error);
OpenResult platform_keep_regular_file(int& fd, std::uint64_t& size, int& error);
// Whether a failed open or existence test with this errno means that no
// entry of that name exists (not merely that it could not be opened).
bool platform_error_means_absent(int error);
void platform_close_file(int fd);
// The device and inode of the current directory; false when it cannot be examined.
bool platform_current_directory(std::uint64_t& device, std::uint64_t& inode);
// Reads up to `size` bytes, again where a signal interrupted the read: the
// count, 0 at the end of the file, or -1 with `error` set.
long platform_read(int fd, unsigned char* buffer, std::size_t size, int& error);
// The text of system error `error_number`, safe on any thread.
std::string platform_error_text(int error_number);

// ---- Directory listings ---------------------------------------------------

// What tells one state of a directory from another: its identity and the
// times its entries (mtime) or its inode (ctime) last changed, in
// nanoseconds since 1970, and its size in bytes.
struct DirectoryStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t size = 0;
};

enum class DirectoryState { present, missing, unknown };
// Whether directory `path` ("" is the current directory) exists, with its
// stamp.  `missing` only when no name under `path` can exist (the path or a
// part of it is absent or no directory); `unknown` on any other failure, and
// on systems without listings.
DirectoryState platform_directory_stamp(const char* path, DirectoryStamp& stamp);

enum class ListResult { listed, missing, cannot_list };
// How the look-ups of a listed directory match names, as far as its file
// system tells.
enum class NameMatching {
  bytes,           // byte for byte
  ascii_may_fold,  // byte for byte, unless the file system was made to fold ASCII case (xfs)
  server_decides,  // as a server or the file system's own code decides (nfs, cifs/smb, fuse, 9p, types not known)
};
// Receives one name of a listing; returns false to stop the listing.  May
// throw std::bad_alloc, which ends the listing.
using NameSink = bool (*)(void* context, std::string_view name);
// Hands every name of directory `path` ("" is the current directory) but
// "." and ".." to `take`, and gives the stamp of the directory read (taken
// before its names) and how its look-ups match names.  `listed` only when
// the whole listing was read; `missing` as above; `cannot_list` for a
// directory that cannot be read (no read permission, a read error), one on
// a file system known to fold case (vfat, exfat, ntfs), a case-folding
// directory, a listing that `take` stopped, and on systems without
// listings.
ListResult platform_list_directory(const char* path, NameSink take, void* context, DirectoryStamp& stamp,
                                   NameMatching& matching);
// Whether directory `path` is on a file system whose server decides its
// look-ups (see NameMatching), where each call may be a round trip; false
// when that cannot be told, and on systems without listings.
bool platform_on_server_file_system(const char* path);

enum class EntryAnswer { present, absent, unknown };
// Whether a file-system entry named `path` exists, as platform_path_exists()
// tests it; `unknown` when the test failed otherwise than by finding no
// such entry, and on systems without listings.
EntryAnswer platform_probe_entry(const char* path);

// ---- Environment ----------------------------------------------------------

// The value of environment variable `name`, or null when it is not set;
// valid until the next call on this thread, or a change of the variable.
const char* platform_getenv(const char* name);

// ---- Dynamic libraries ----------------------------------------------------

// Loads a dynamic library; on failure gives null and fills `error` with the
// loader's description, taken on this thread right after the failing call,
// and sets `out_of_memory` when the loader failed for want of memory.
void* platform_load_library(const char* path, std::string& error, bool& out_of_memory);
// The address of exported data `name`, or null; `size` gets the size of the
// object there, or where the platform does not tell it (Windows), the most
// it can be: the bytes to the end of the library's section that holds it;
// 0 when the platform tells neither.
void* platform_find_symbol(void* library, const char* name, std::size_t& size);
// False only when the platform knows that `address` lies outside the loaded
// image of `library` (which may be null: then nothing is known).  Where an
// exported object's size is not told (Windows), a pointer that leaves the
// image marks a table's record as no record of the library's.
bool platform_library_may_hold(void* library, const void* address);
void platform_unload_library(void* library);
// Changes after every load and every unload of a library above, on any
// thread, once the library's own code has run: the code may have changed
// files, the current directory or the environment.
std::uint64_t platform_module_epoch();

#endif  // PARVEX_PLATFORM_H
