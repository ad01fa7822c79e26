/*
 * Passes the command line on and exits with the driver's status.
 */
#include "tool/driver.h"

int main(int argc, char** argv) { return run_zavedo(argc, argv); }
