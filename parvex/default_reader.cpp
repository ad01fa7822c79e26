// The process-wide interface: one default reader behind the functions that
// name none.  It prints its messages on standard error.
#include "parvex/parvex_internal.h"

slc_reader* slc_default_reader(void) {
  // Built at the first use, on whichever thread comes first; never freed by
  // a caller, torn down at exit.
  static slc_reader reader;
  return &reader;
}

int slc_load_shader(const char* name) { return slc_reader_load(slc_default_reader(), name); }

void slc_release_shader(void) { slc_reader_release(slc_default_reader()); }

const char* slc_shader_name(void) { return slc_reader_shader_name(slc_default_reader()); }

const char* slc_found_path(void) { return slc_reader_found_path(slc_default_reader()); }

ArgType slc_shader_type(void) { return slc_reader_shader_type(slc_default_reader()); }

int slc_arg_count(void) { return slc_reader_arg_count(slc_default_reader()); }

const SHADER_ARG* slc_arg_by_index(int position) { return slc_reader_arg_by_index(slc_default_reader(), position); }

const SHADER_ARG* slc_arg_by_name(const char* name) { return slc_reader_arg_by_name(slc_default_reader(), name); }

void slc_set_path(const char* path) { slc_reader_set_path(slc_default_reader(), path); }

const char* slc_get_path(void) { return slc_reader_get_path(slc_default_reader()); }
