/* Holds every shader named on the command line at the same time, each in a
   reader of its own, then shows why loads fail, with the message a callback
   received in place of standard error.  Public interface only. */
#include <parvex/parvex.h>
#include <stdio.h>
#include <string.h>

#define MAX_READERS 8

/* What a reader's message callback received. */
struct MessageNote {
  int count;      /* messages received */
  char last[256]; /* the last one, cut to fit */
};

static void note_message(void *user, const char *message) {
  struct MessageNote *note = (struct MessageNote *)user;
  ++note->count;
  snprintf(note->last, sizeof note->last, "%s", message);
}

static void print_shader(int number, const slc_reader *reader) {
  const SHADER_ARG *ks = slc_reader_arg_by_name(reader, "Ks");
  printf("reader %d: %s %s, %d arguments, Ks = %g\n", number, slc_type_name(slc_reader_shader_type(reader)),
         slc_reader_shader_name(reader), slc_reader_arg_count(reader), ks != NULL ? ks->values[0] : -1.0);
}

int main(int argc, char **argv) {
  static const char newer[] = "version ZARN 2.6.0b\nsurface later\n";
  slc_reader *readers[MAX_READERS];
  struct MessageNote note = {0, ""};
  const int count = argc - 1 < MAX_READERS ? argc - 1 : MAX_READERS;
  int status = 0, i;

  for (i = 0; i < count; ++i) {
    readers[i] = slc_reader_new();
    if (readers[i] == NULL) return 1;
    if (slc_reader_load(readers[i], argv[i + 1]) != 0) {
      fprintf(stderr, "cannot load %s: %s\n", argv[i + 1], slc_reason_name(slc_reader_reason(readers[i])));
      status = 1;
    }
  }
  /* Every shader is held until its own reader releases it. */
  for (i = 0; i < count; ++i) print_shader(i + 1, readers[i]);
  for (i = 0; i < count; ++i) slc_reader_release(readers[i]);

  if (count > 0) {
    slc_reader_set_message_callback(readers[0], note_message, &note);
    if (slc_reader_load_text(readers[0], newer, sizeof newer - 1, "memory.slc") == 0) status = 1;
    printf("memory.slc: %s, %d message, kept as received: %s\n%s\n", slc_reason_name(slc_reader_reason(readers[0])),
           note.count, strcmp(note.last, slc_reader_messages(readers[0])) == 0 ? "yes" : "no",
           slc_reader_messages(readers[0]));
    slc_reader_release(readers[0]);
    if (slc_reader_load(readers[0], "nosuch") == 0) status = 1;
    printf("nosuch: %s, messages \"%s\"\n", slc_reason_name(slc_reader_reason(readers[0])),
           slc_reader_messages(readers[0]));
    slc_reader_release(readers[0]);
  }
  for (i = 0; i < count; ++i) slc_reader_free(readers[i]);
  return status;
}
