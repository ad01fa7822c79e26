/*
 * parvex: the compiled shader argument reader.
 *
 * A reader holds one compiled shader at a time.  A shader is asked for by
 * name, without extension; the reader finds 'N.intelnt.slc' (a shader module,
 * a dynamic library exporting its parameter table) or 'N.slc' (a compiled
 * shader text file) in the current directory, along the reader's user search
 * path and along the search path of ZARNSHADERS (else SHADERS), loads it, and
 * answers queries about it until it is released.
 *
 * Two interfaces share the same search, loaders and records:
 *
 *  - Reader objects (slc_reader_*): create as many as you like with
 *    slc_reader_new(), each with its own held shader, user search path, input
 *    block and message text, and free them with slc_reader_free().  After a
 *    failed load, slc_reader_reason() tells why and slc_reader_messages()
 *    holds the messages the load produced.  A reader prints its messages on
 *    standard error unless a message callback is installed
 *    (slc_reader_set_message_callback(); a NULL callback prints nothing).
 *    slc_reader_load_text() reads a compiled shader text held in memory.
 *    Every slc_reader_ function but slc_reader_free() needs a reader made by
 *    slc_reader_new() (or slc_default_reader()); NULL is not one.
 *
 *  - The process-wide interface (slc_load_shader(), slc_arg_by_index(), ...):
 *    one default reader that always prints its messages on standard error.
 *
 * Calling order, for each reader: a load, any number of queries, a release,
 * and only then the next load.  Release after every load, whether it
 * succeeded or not.
 *
 * Threads: different readers may be used at the same time from different
 * threads; one reader must be used by one thread at a time.  The default
 * reader is one reader like any other.  Loads read ZARNSHADERS and SHADERS
 * with getenv(): the host must not change the environment (setenv, putenv)
 * while any reader loads.  Two readers that load the same shader module share
 * the platform's one copy of it; each unloads its own reference.
 *
 * The reader never writes to standard output.  Nothing it does depends on the
 * process locale.
 *
 * Loading a shader module runs that library's initialisation code: search
 * paths should name trusted directories only.
 */
#ifndef PARVEX_PARVEX_H
#define PARVEX_PARVEX_H

#include <stddef.h>
#include <stdint.h>

/* Marks the functions that the shared library exports; everything else in it
   is built with hidden visibility. */
#if defined(__GNUC__)
#define PARVEX_API __attribute__((visibility("default")))
#else
#define PARVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Argument types and shader kinds share one numbering; vector, normal and
   matrix come after the kinds. */
typedef enum ArgType {
  ARG_TYPE_UNKNOWN = 0,
  ARG_TYPE_POINT = 1,
  ARG_TYPE_COLOR = 2,
  ARG_TYPE_FLOAT = 3,
  ARG_TYPE_STRING = 4,
  ARG_TYPE_SURFACE = 5,
  ARG_TYPE_LIGHT = 6,
  ARG_TYPE_DISPLACEMENT = 7,
  ARG_TYPE_VOLUME = 8,
  ARG_TYPE_TRANSFORMATION = 9,
  ARG_TYPE_IMAGER = 10,
  ARG_TYPE_VECTOR = 11,
  ARG_TYPE_NORMAL = 12,
  ARG_TYPE_MATRIX = 13
} ArgType;

/* Storage class of an argument; the loaders produce only PARAMETER and
   OUTPUTPARAMETER. */
typedef enum ArgStorage {
  ARG_STORAGE_UNKNOWN = 0,
  ARG_STORAGE_CONSTANT = 1,
  ARG_STORAGE_VARIABLE = 2,
  ARG_STORAGE_TEMPORARY = 3,
  ARG_STORAGE_PARAMETER = 4,
  ARG_STORAGE_OUTPUTPARAMETER = 5,
  ARG_STORAGE_GSTATE = 6
} ArgStorage;

/* Whether an argument may vary over a surface. */
typedef enum ArgDetail { ARG_DETAIL_UNKNOWN = 0, ARG_DETAIL_VARYING = 1, ARG_DETAIL_UNIFORM = 2 } ArgDetail;

/* Bit of SHADER_ARG.flags: the source declares a default value. */
#define ARG_HAS_DEFAULT 1

/* Starting capacity of the argument table; larger shaders make it grow. */
#define SLC_MAX_ARGS 1000

/* The extension of compiled shader file names; the reader is given names
   without it and tries 'N.' slc_arch_name() SLC_FILE_EXTENSION, then
   'N' SLC_FILE_EXTENSION. */
#define SLC_FILE_EXTENSION ".slc"

/* The reader's own compiled shader version; newer files are refused. */
#define SLC_VERSION "2.5.0b"

/* One argument of the held shader.  Every pointer in it belongs to the reader
   and is valid until the next slc_release_shader(). */
typedef struct SHADER_ARG {
  const char *arg_name;      /* the argument's name */
  ArgType arg_type;          /* one of the argument types (0 to 4, 11 to 13) */
  ArgStorage storage;        /* parameter or outputparameter */
  ArgDetail detail;          /* varying, uniform or unknown */
  const char *space;         /* space of the default value, or NULL */
  const void *default_value; /* `values` for numbers, the text for a string; NULL when none */
  float values[16];          /* default components in source order; 0 where the source gives none */
  int flags;                 /* ARG_HAS_DEFAULT */
  int array_length;          /* element count of an array, 0 for a single value */
} SHADER_ARG;

/* One parameter record of a shader module's exported `param_info` table, in
   the natural layout of the platform (40 bytes with 8-byte pointers). */
typedef struct PARAM_INFO {
  const char *param_name;  /* parameter name; NULL ends the table */
  signed char type_code;   /* 1 float, 2 point, 3 color, 4 string, 5 integer, 6 vector, 7 normal, 8 hpoint, 9 matrix */
  signed char detail_code; /* 1 constant, 2 uniform, 3 varying, 4 vertex */
  unsigned char skip_default; /* non-zero: the reader copies no default value */
  unsigned char is_output;    /* non-zero for an output parameter */
  int32_t array_length;       /* element count; 1 or less is no array */
  unsigned char reserved[8];  /* not read */
  const char *space;          /* space of the default value, or NULL */
  const void *default_value;  /* default data, the text for a string; NULL when none */
} PARAM_INFO;

/* The record size a module must report in its exported `paraminfosize`. */
#define PARAM_INFO_SIZE ((int32_t)sizeof(PARAM_INFO))

/* Loads shader `name` (no extension; may hold a directory part).  0 on
   success, -1 on failure. */
PARVEX_API int slc_load_shader(const char *name);

/* Returns the reader to its empty state: frees the shader's texts, closes the
   text file, unloads the module.  Does nothing when nothing is held. */
PARVEX_API void slc_release_shader(void);

/// The held shader's own name, or NULL when no shader is held.
PARVEX_API const char *slc_shader_name(void);
/// Path of the file that the last slc_load_shader() found, also when loading it
/// then failed; NULL when no file was found.  Valid until slc_release_shader().
PARVEX_API const char *slc_found_path(void);
/// The held shader's kind (ARG_TYPE_SURFACE to ARG_TYPE_IMAGER); 0 before the first load.
PARVEX_API ArgType slc_shader_type(void);
/// Number of arguments of the held shader; 0 when none is held.
PARVEX_API int slc_arg_count(void);
/// Argument at `position`, counted from 1, or NULL outside 1..slc_arg_count().
PARVEX_API const SHADER_ARG *slc_arg_by_index(int position);
/// First argument named exactly `name`, or NULL.
PARVEX_API const SHADER_ARG *slc_arg_by_name(const char *name);

/// Display word of an ArgType value, or NULL outside 0..13.  Constant text.
PARVEX_API const char *slc_type_name(int type);
/// Display word of an ArgStorage value, or NULL outside 0..6.  Constant text.
PARVEX_API const char *slc_storage_name(int storage);
/// Display word of an ArgDetail value, or NULL outside 0..2.  Constant text.
PARVEX_API const char *slc_detail_name(int detail);
/// The platform tag that shader module file names carry: "intelnt".
PARVEX_API const char *slc_arch_name(void);
/// How many of SHADER_ARG.values a default of ArgType `type` fills: 1 for a
/// float, 3 for a point, color, vector or normal, 16 for a matrix, 0 for any
/// other value (a string's default is its text).
PARVEX_API int slc_type_value_count(int type);

/* Sets the user search path, searched before ZARNSHADERS / SHADERS.  A leading
   '&' appends the rest of `path` to the current user path, without inserting
   a separator. */
PARVEX_API void slc_set_path(const char *path);
/// The user search path, owned by the reader and valid until the next slc_set_path(); NULL when never set.
PARVEX_API const char *slc_get_path(void);

/// The library's own version, "MAJOR.MINOR.PATCH" (not the compiled shader
/// format version, which is SLC_VERSION).  Constant text.
PARVEX_API const char *slc_library_version(void);

/* ---- Reader objects ------------------------------------------------------ */

/* A reader: its held shader, user search path, tokenizer and message text. */
typedef struct slc_reader slc_reader;

/* Why the last load of a reader failed.  The values are stable. */
typedef enum SlcReason {
  SLC_REASON_NONE = 0,             /* "none": the last load succeeded, or there was none */
  SLC_REASON_INVALID_ARGUMENT = 1, /* "invalid_argument": a NULL name or buffer */
  SLC_REASON_NOT_FOUND = 2,        /* "not_found": no candidate file exists */
  SLC_REASON_OPEN_FAILED = 3,      /* "open_failed": a found file could not be opened (slc_reader_errno()) */
  SLC_REASON_READ_FAILED = 4,      /* "read_failed": reading a found file failed (slc_reader_errno()) */
  SLC_REASON_NOT_REGULAR_FILE = 5, /* "not_regular_file": the found text file is a directory, FIFO, device... */
  SLC_REASON_NEWER_VERSION = 6,    /* "newer_version": compiled for a newer reader than SLC_VERSION */
  SLC_REASON_NO_KIND = 7,          /* "no_kind": the file or module names no shader kind */
  SLC_REASON_MODULE_REFUSED = 8,   /* "module_refused": the dynamic loader refused the module */
  SLC_REASON_RECORD_SIZE = 9,      /* "record_size": the module reports another PARAM_INFO size */
  SLC_REASON_NO_TABLE = 10,        /* "no_table": the module exports no param_info table */
  SLC_REASON_BAD_TABLE = 11,       /* "bad_table": the module's table has no end record inside its object */
  SLC_REASON_OUT_OF_MEMORY = 12
} SlcReason;

/// Stable lower-case word of a reason ("not_found", ...), or NULL outside the enumeration.  Constant text.
PARVEX_API const char *slc_reason_name(int reason);

/* Receives each message of a load, exactly as it would be printed (some end
   without a line feed). */
typedef void (*slc_message_callback)(void *user, const char *message);

/// A new, empty reader that prints its messages on standard error; NULL when out of memory.
PARVEX_API slc_reader *slc_reader_new(void);
/// Releases what the reader holds and frees it.  NULL is ignored.
PARVEX_API void slc_reader_free(slc_reader *reader);

/// Sends the reader's messages to `callback` (with `user`) instead of standard
/// error; a NULL callback prints nothing.  The text is kept either way.
PARVEX_API void slc_reader_set_message_callback(slc_reader *reader, slc_message_callback callback, void *user);

/* Finds and loads shader `name` (no extension; may hold a directory part), as
   slc_load_shader() does.  0 on success, -1 on failure. */
PARVEX_API int slc_reader_load(slc_reader *reader, const char *name);
/* Loads the compiled shader text of `size` bytes at `data`; no search, no file
   system.  `found_path` (may be NULL) is what slc_reader_found_path() reports
   and the messages name.  The data is not kept.  0 on success, -1 on failure. */
PARVEX_API int slc_reader_load_text(slc_reader *reader, const char *data, size_t size, const char *found_path);

/* What slc_reader_find() found. */
typedef enum SlcFound { SLC_FOUND_NONE = 0, SLC_FOUND_MODULE = 1, SLC_FOUND_TEXT = 2 } SlcFound;

/* The two halves of slc_reader_load().  slc_reader_find() looks for shader
   `name` and keeps what it found without opening it (an SlcFound value);
   slc_reader_found_path() names it.
   slc_reader_load_found() then loads that file (0 or -1).  Between the two,
   the reader is not to be released. */
PARVEX_API int slc_reader_find(slc_reader *reader, const char *name);
PARVEX_API int slc_reader_load_found(slc_reader *reader);

/// Returns the reader to its empty state (texts freed, file closed, module unloaded).
PARVEX_API void slc_reader_release(slc_reader *reader);

/// Why the last load failed; SLC_REASON_NONE after a successful one.
PARVEX_API SlcReason slc_reader_reason(const slc_reader *reader);
/// The system's error number for SLC_REASON_OPEN_FAILED and SLC_REASON_READ_FAILED; 0 otherwise.
PARVEX_API int slc_reader_errno(const slc_reader *reader);
/// Every message of the last load, concatenated as printed; "" when none.  Valid until the next load.
PARVEX_API const char *slc_reader_messages(const slc_reader *reader);

/// The held shader's own name, or NULL.  Valid until the release.
PARVEX_API const char *slc_reader_shader_name(const slc_reader *reader);
/// The file the last load found, also when loading it failed; NULL when none.  Valid until the release.
PARVEX_API const char *slc_reader_found_path(const slc_reader *reader);
/// The held shader's kind; 0 before the first load.
PARVEX_API ArgType slc_reader_shader_type(const slc_reader *reader);
/// Number of arguments of the held shader; 0 when none is held.
PARVEX_API int slc_reader_arg_count(const slc_reader *reader);
/// Argument at `position`, counted from 1, or NULL.  Valid until the release.
PARVEX_API const SHADER_ARG *slc_reader_arg_by_index(const slc_reader *reader, int position);
/// First argument named exactly `name`, or NULL.  Valid until the release.
PARVEX_API const SHADER_ARG *slc_reader_arg_by_name(const slc_reader *reader, const char *name);

/* The reader's user search path, as slc_set_path() / slc_get_path(). */
PARVEX_API void slc_reader_set_path(slc_reader *reader, const char *path);
/// The user search path, valid until the next slc_reader_set_path(); NULL when never set.
PARVEX_API const char *slc_reader_get_path(const slc_reader *reader);
/// A count that grows when the current directory, ZARNSHADERS or SHADERS changed since this reader's last call.
PARVEX_API unsigned long slc_reader_search_generation(slc_reader *reader);

/// The reader behind the process-wide interface (slc_load_shader() and the rest); never to be freed.
PARVEX_API slc_reader *slc_default_reader(void);

#ifdef __cplusplus
}
#endif

#endif /* PARVEX_PARVEX_H */
