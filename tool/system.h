// The tool's calls into the operating system, one file per system
// (system_posix.cpp, system_windows.cpp), the build taking the system's own:
// output files, the standard streams, calendar time, processors and
// descriptors.  Descriptors and error numbers are those of the C runtime on
// every system; std::strerror() gives their texts.
#ifndef ZAVEDO_SYSTEM_H
#define ZAVEDO_SYSTEM_H

#include <cstddef>
#include <ctime>

// The descriptor of standard output, the same on every system.
constexpr int standard_output_descriptor = 1;

// Readies the standard streams for the run: descriptors 0, 1 and 2 that are
// closed are opened on the null device, so that no file of the run takes
// one of their numbers and receives what is meant for a standard stream; a
// write to a pipe whose reader went away fails instead of ending the
// process; standard output and standard error take their bytes unchanged
// (no line-end translation).  False, with `error` set, when a stream could
// not be readied.
bool system_ready_standard_streams(int& error);

// Opens output file `name` for writing, created when missing: truncated to
// empty with `truncate`, else for appending.  The descriptor, or -1 with
// `error` set (EISDIR for a directory, as on POSIX systems).  Bytes go to
// the file unchanged (LF line ends on every system).
int system_open_output(const char* name, bool truncate, int& error);

// Closes `descriptor`: 0, or the errno of a failed close (the descriptor is
// gone either way).
int system_close(int descriptor);

// Writes all `length` bytes at `text`, going on after a short write and
// repeating an interrupted one: 0, or the errno of the write that failed.
int system_write_all(int descriptor, const char* text, std::size_t length);

// The errno that tells why file `path` could not be opened, given the one
// the open set: Windows refuses to open a directory with EACCES, which is
// EISDIR here, as on POSIX systems.
int system_open_error(const char* path, int error);

// Whether `descriptor` is a terminal.
bool system_is_terminal(int descriptor);

// `when` as local time.
std::tm system_local_time(std::time_t when);

// The processors this process may run on; 0 when unknown.
long system_processor_count();

// What system_descriptors_free() gives when no limit bounds the descriptors.
constexpr long unbounded_descriptors = 0x7fffffffL;

// How many more descriptors this process may open beyond those open now:
// unbounded_descriptors when no limit is known, 0 when those open now cannot
// be told.
long system_descriptors_free();

#endif  // ZAVEDO_SYSTEM_H
