/*
 * parvex: the compiled shader argument reader.
 *
 * The reader holds one compiled shader at a time.  A shader is asked for by
 * name, without extension; the reader finds 'N.intelnt.slc' (a shader module,
 * a dynamic library exporting its parameter table) or 'N.slc' (a compiled
 * shader text file) in the current directory, along the user search path and
 * along the search path of ZARNSHADERS (else SHADERS), loads it, and answers
 * queries about it until it is released.
 *
 * Calling order: slc_load_shader(), any number of queries, slc_release_shader(),
 * and only then the next slc_load_shader().  Release after every load, whether
 * it succeeded or not.  The reader is single-threaded and not re-entrant.
 *
 * The reader never writes to standard output; the causes of failed loads are
 * reported on standard error.  Nothing it does depends on the process locale.
 *
 * Loading a shader module runs that library's initialisation code: search
 * paths should name trusted directories only.
 */
#ifndef PARVEX_PARVEX_H
#define PARVEX_PARVEX_H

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

/* Sets the user search path, searched before ZARNSHADERS / SHADERS.  A leading
   '&' appends the rest of `path` to the current user path, without inserting
   a separator. */
PARVEX_API void slc_set_path(const char *path);
/// The user search path, owned by the reader and valid until the next slc_set_path(); NULL when never set.
PARVEX_API const char *slc_get_path(void);

#ifdef __cplusplus
}
#endif

#endif /* PARVEX_PARVEX_H */
