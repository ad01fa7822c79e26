#include <clocale>
#include <cstdio>
#include <new>

#include "inspect/inspect.h"
#include "inspect/streams.h"

int main(int argc, char** argv) {
  // Like the host applications the reader is linked into, take the user's
  // locale; the reports are formed so that they read the same in every one.
  std::setlocale(LC_ALL, "");
  write_streams_unchanged();
  try {
    return run_inspect(argc, argv);
  } catch (const std::bad_alloc&) {
    // The reports already written stay written; the one being formed is lost.
    std::fputs("parvex: out of memory\n", stderr);
    return 1;
  }
}
