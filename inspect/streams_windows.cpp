#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "inspect/streams.h"

// In text mode each LF would become CR LF.
void write_streams_unchanged() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
