// The standard streams of the parvex command, one file per system
// (streams_posix.cpp, streams_windows.cpp).
#ifndef PARVEX_INSPECT_STREAMS_H
#define PARVEX_INSPECT_STREAMS_H

// Has standard output and standard error take their bytes unchanged: the
// reports end their lines with LF on every system.
void write_streams_unchanged();

#endif  // PARVEX_INSPECT_STREAMS_H
