#include <clocale>

#include "inspect/inspect.h"

int main(int argc, char** argv) {
  // Like the host applications the reader is linked into, take the user's
  // locale; the reports are formed so that they read the same in every one.
  std::setlocale(LC_ALL, "");
  return run_inspect(argc, argv);
}
