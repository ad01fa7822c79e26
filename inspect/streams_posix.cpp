#include "inspect/streams.h"

// POSIX streams change nothing.
void write_streams_unchanged() {}
