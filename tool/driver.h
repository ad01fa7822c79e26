// The zavedo command: output files, banner and the walk over the arguments.
#ifndef ZAVEDO_DRIVER_H
#define ZAVEDO_DRIVER_H

#include <ctime>
#include <string>

#include "tool/shader_arguments.h"

// `when` as local time in the fixed form "Sat Sep 09 09:08:07 2023\n", with
// English names whatever the locale.
std::string format_banner_time(std::time_t when);

// Runs zavedo over `argv`; returns the process exit status.
int run_zavedo(int argc, char** argv);

#endif  // ZAVEDO_DRIVER_H
