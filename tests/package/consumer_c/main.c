/* Prints the kind, name and arguments of each shader named on the command
   line, through the public interface of the reader only. */
#include <parvex/parvex.h>
#include <stdio.h>

/* How many entries of values make up one argument's default. Strings and types outside the list
   give 0, so the loop in print_argument prints nothing for them. */
static int float_count(ArgType type) {
  switch (type) {
    case ARG_TYPE_FLOAT:
      return 1;
    case ARG_TYPE_POINT:
    case ARG_TYPE_COLOR:
    case ARG_TYPE_VECTOR:
    case ARG_TYPE_NORMAL:
      return 3;
    case ARG_TYPE_MATRIX:
      return 16;
    default:
      return 0;
  }
}

static void print_argument(const SHADER_ARG *arg) {
  int i;
  printf("  %s %s %s", slc_detail_name(arg->detail), slc_type_name(arg->arg_type), arg->arg_name);
  /* A string's default is text behind default_value, while the other types print from values: a
     color of 0.5, 0.25 and 0.125 gives " = 0.5 0.25 0.125". */
  if (arg->default_value != NULL && arg->arg_type == ARG_TYPE_STRING)
    printf(" = \"%s\"", (const char *)arg->default_value);
  else if (arg->default_value != NULL)
    for (i = 0; i < float_count(arg->arg_type); ++i) printf("%s%g", i == 0 ? " = " : " ", arg->values[i]);
  if (arg->space != NULL) printf(" in \"%s\"", arg->space);
  printf("\n");
}

int main(int argc, char **argv) {
  int status = 0, i, position;
  for (i = 1; i < argc; ++i) {
    if (slc_load_shader(argv[i]) == 0) {
      printf("%s %s, %d arguments\n", slc_type_name(slc_shader_type()), slc_shader_name(), slc_arg_count());
      /* Positions run from 1 up to and including the count. */
      for (position = 1; position <= slc_arg_count(); ++position) print_argument(slc_arg_by_index(position));
    } else {
      fprintf(stderr, "cannot load %s\n", argv[i]);
      status = 1;
    }
    /* Runs after a failed load too, so the next name starts from a released reader. */
    slc_release_shader();
  }
  return status;
}
