/* A small C host of the reader, as an application that links it would be:
   loads each name of its command line with a reader of its own, then
   through the process-wide interface, and prints what each load gave on standard output.
   The reader prints its own messages on standard error.

   A load that runs out of memory must leave its reader empty; the host then
   loads the same name once more, as a host that waits for memory would.
   The exit status is 0 when every load succeeded, 1 when one failed or no
   reader could be made, 3 when a reader was not left empty: a status that
   the allocation sweep takes for a fault of the reader's.

   A first argument "--listings=on" or "--listings=eager" turns the search
   cache of both readers on, so that the second takes the listings that the
   first made. */
#include <parvex/parvex.h>
#include <stdio.h>
#include <string.h>

static void print_arguments(const slc_reader *reader) {
  for (int position = 1; position <= slc_reader_arg_count(reader); ++position) {
    const SHADER_ARG *arg = slc_reader_arg_by_index(reader, position);
    printf("  %s %s\n", slc_type_name(arg->arg_type), arg->arg_name);
  }
}

static int is_empty(const slc_reader *reader) {
  return slc_reader_arg_count(reader) == 0 && slc_reader_shader_name(reader) == NULL &&
         slc_reader_found_path(reader) == NULL && slc_reader_arg_by_index(reader, 1) == NULL;
}

/* Loads `name` with `reader` and reports it: 0 loaded, 1 failed, 3 a reader
   left holding something after running out of memory. */
static int load_and_report(slc_reader *reader, const char *name) {
  int status = slc_reader_load(reader, name);
  if (status != 0 && slc_reader_reason(reader) == SLC_REASON_OUT_OF_MEMORY) {
    if (!is_empty(reader)) {
      printf("reader %s: not empty after running out of memory\n", name);
      return 3;
    }
    status = slc_reader_load(reader, name);
  }
  if (status == 0) {
    printf("reader %s: %s %s from %s, %d arguments\n", name, slc_type_name(slc_reader_shader_type(reader)),
           slc_reader_shader_name(reader), slc_reader_found_path(reader), slc_reader_arg_count(reader));
    print_arguments(reader);
  } else {
    printf("reader %s: %s\n", name, slc_reason_name(slc_reader_reason(reader)));
  }
  slc_reader_release(reader);
  return status == 0 ? 0 : 1;
}

/* The same through the process-wide interface, on the default reader. */
static int load_and_report_default(const char *name) {
  int status = slc_load_shader(name);
  if (status != 0 && slc_reader_reason(slc_default_reader()) == SLC_REASON_OUT_OF_MEMORY) {
    if (slc_arg_count() != 0 || slc_shader_name() != NULL || slc_found_path() != NULL) {
      printf("default %s: not empty after running out of memory\n", name);
      return 3;
    }
    status = slc_load_shader(name);
  }
  if (status == 0) {
    printf("default %s: %s %s from %s, %d arguments\n", name, slc_type_name(slc_shader_type()), slc_shader_name(),
           slc_found_path(), slc_arg_count());
    for (int position = 1; position <= slc_arg_count(); ++position)
      printf("  %s %s\n", slc_type_name(slc_arg_by_index(position)->arg_type), slc_arg_by_index(position)->arg_name);
  } else {
    printf("default %s: %s\n", name, slc_reason_name(slc_reader_reason(slc_default_reader())));
  }
  slc_release_shader();
  return status == 0 ? 0 : 1;
}

static int worst(int a, int b) { return a > b ? a : b; }

int main(int argc, char **argv) {
  slc_reader *reader = slc_reader_new();
  if (reader == NULL) {
    fputs("reader_host: no reader\n", stderr);
    return 1;
  }
  int first = 1;
  if (argc > 1 && strncmp(argv[1], "--listings=", 11) == 0) {
    const int mode = strcmp(argv[1] + 11, "eager") == 0 ? SLC_LISTINGS_EAGER : SLC_LISTINGS_ON;
    slc_reader_set_listing_cache(reader, mode);
    slc_reader_set_listing_cache(slc_default_reader(), mode);
    first = 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    status = worst(status, load_and_report(reader, argv[i]));
    status = worst(status, load_and_report_default(argv[i]));
  }
  slc_reader_free(reader);
  return status;
}
