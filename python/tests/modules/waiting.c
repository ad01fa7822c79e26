/* A shader module whose initialisation code meets the test on two pipes, for
   the check that the Python module lets other threads run while a load is
   under way.  PARVEX_TEST_PIPES holds two file descriptors, "IN,OUT": the
   initialisation writes one byte to OUT, then waits up to ten seconds for
   one byte on IN.  The shader is named "met" when the byte came in time and
   "timed_out" when it did not. */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "parvex/parvex.h"

const char *shadername = "timed_out";
const char *shadertype = "surface";
int paraminfosize = sizeof(PARAM_INFO);
PARAM_INFO param_info[] = {
    {0, 0, 0, 0, 0, 0, {0}, 0, 0},
};

__attribute__((constructor)) static void meet_the_test(void) {
  const char *pipes = getenv("PARVEX_TEST_PIPES");
  int in = -1, out = -1;
  if (pipes == NULL || sscanf(pipes, "%d,%d", &in, &out) != 2) return;
  char byte = 'x';
  if (write(out, &byte, 1) != 1) return;
  struct pollfd wait = {in, POLLIN, 0};
  if (poll(&wait, 1, 10000) == 1 && read(in, &byte, 1) == 1) shadername = "met";
}
