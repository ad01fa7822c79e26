/* The C side of the Python module's benchmark: one reader loads every shader
   of a corpus and reads every argument's default, the loop that
   run_python.py times in Python too.

     reader_loop CORPUS ROUNDS

   CORPUS is a library written by make_corpus.py (its ZARNSHADERS file is the
   reader's search path; its args file names the shaders).  Prints one line
   per round: the seconds the loop took, the shaders loaded, the defaults read
   and the sum of what they hold (which keeps the reads from being left out). */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "parvex/parvex.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The whole of file DIRECTORY/NAME as a NUL-terminated text; exits on failure. */
static char *read_corpus_file(const char *directory, const char *name) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", directory, name);
  FILE *file = fopen(path, "rb");
  long size = -1;
  if (file != NULL && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  char *text = size >= 0 ? malloc((size_t)size + 1) : NULL;
  if (text == NULL || fseek(file, 0, SEEK_SET) != 0 || fread(text, 1, (size_t)size, file) != (size_t)size) {
    fprintf(stderr, "reader_loop: cannot read %s\n", path);
    exit(2);
  }
  fclose(file);
  text[size] = '\0';
  return text;
}

/* Reads every default of the held shader as Python reads Parameter.default:
   the floats of a number, the length of a text.  Gives the defaults read. */
static long read_defaults(const slc_reader *reader, double *sink) {
  long defaults = 0;
  const int count = slc_reader_arg_count(reader);
  for (int position = 1; position <= count; ++position) {
    const SHADER_ARG *arg = slc_reader_arg_by_index(reader, position);
    if (arg->default_value == NULL) continue;
    if (arg->arg_type == ARG_TYPE_STRING) {
      *sink += (double)strlen(arg->default_value);
      ++defaults;
      continue;
    }
    const int floats = slc_type_value_count(arg->arg_type);
    if (floats == 0) continue;
    for (int i = 0; i < floats; ++i) *sink += arg->values[i];
    ++defaults;
  }
  return defaults;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: reader_loop CORPUS ROUNDS\n");
    return 2;
  }
  char *search_path = read_corpus_file(argv[1], "ZARNSHADERS");
  char *args = read_corpus_file(argv[1], "args");
  const int rounds = atoi(argv[2]);

  /* The names without ".slc", as the Python loop asks for them. */
  size_t name_count = 0;
  char **names = malloc(sizeof(char *) * (strlen(args) / 2 + 1));
  for (char *line = strtok(args, "\n"); line != NULL; line = strtok(NULL, "\n")) {
    const size_t length = strlen(line);
    if (length > 4 && strcmp(line + length - 4, ".slc") == 0) line[length - 4] = '\0';
    names[name_count++] = line;
  }

  slc_reader *reader = slc_reader_new();
  slc_reader_set_message_callback(reader, NULL, NULL);
  slc_reader_set_path(reader, search_path);
  for (int round = 0; round < rounds; ++round) {
    long loaded = 0, defaults = 0;
    double sink = 0;
    const double start = now();
    for (size_t i = 0; i < name_count; ++i) {
      if (slc_reader_load(reader, names[i]) == 0) {
        ++loaded;
        defaults += read_defaults(reader, &sink);
      }
      slc_reader_release(reader);
    }
    const double seconds = now() - start;
    printf("%.6f %ld %ld %g\n", seconds, loaded, defaults, sink);
  }
  slc_reader_free(reader);
  free(names);
  free(args);
  free(search_path);
  return 0;
}
