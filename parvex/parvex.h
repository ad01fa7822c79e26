/// parvex: the compiled shader argument reader.
///
/// A reader (slc_reader) holds one compiled shader at a time.  A shader is
/// asked for by name N, without extension (a directory part is allowed).
/// The reader looks for 'N.intelnt.slc' (a shader module: a dynamic library
/// exporting its parameter table) and then 'N.slc' (a compiled shader text
/// file), first in the current directory, then along the reader's user
/// search path, then along ZARNSHADERS (else SHADERS); it loads the first
/// file it finds and answers queries about it until it is released.
///
/// Make as many readers as you like with slc_reader_new(); each has its own
/// held shader, user search path, input block and messages.  The
/// process-wide functions at the end of this header (slc_load_shader() and
/// the rest) are one-line wrappers over one default reader,
/// slc_default_reader().
///
/// Calling order, for each reader: a load, any number of queries, a release,
/// and only then the next load.  Release after every load, whether it
/// succeeded or not.  What a reader hands out (records, texts) stays valid
/// until its next release (or load, or slc_reader_free()); constant texts
/// (display words, reason words) live for the whole run.
///
/// Messages: a load's messages (the texts of the compiled shader format,
/// some ending without a line feed) are printed on standard error, unless
/// a message callback is set on the reader; either way the reader keeps
/// them for slc_reader_messages().  The reader never writes to standard
/// output, and nothing it does depends on the process locale.
///
/// Failures are status codes: no C++ exception leaves a function of this
/// header.  A load that runs out of memory fails with
/// SLC_REASON_OUT_OF_MEMORY and leaves its reader empty and usable.
///
/// Threads: different readers may be used at the same time from different
/// threads; one reader must be used by one thread at a time.  The default
/// reader is one reader like any other.  Loads read ZARNSHADERS and SHADERS
/// with getenv(): the host must not change the environment (setenv, putenv)
/// while any reader loads, unless that reader takes the published setting
/// (slc_reader_use_published_setting()).  Two readers that load the same shader module
/// share the platform's one copy of it; each unloads its own reference.
///
/// Loading a shader module runs that library's initialisation code: search
/// paths should name trusted directories only.
#ifndef PARVEX_PARVEX_H
#define PARVEX_PARVEX_H

#include <stddef.h>
#include <stdint.h>

/// Marks the functions that the shared library exports; everything else in
/// it is built with hidden visibility.
#if defined(__GNUC__)
#define PARVEX_API __attribute__((visibility("default")))
#else
#define PARVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/// ---- Records and enumerations ----------------------------------------------

/// Argument types and shader kinds share one numbering; vector, normal and
/// matrix come after the kinds.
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

/// Storage class of an argument; the loaders produce only PARAMETER and
/// OUTPUTPARAMETER.
typedef enum ArgStorage {
  ARG_STORAGE_UNKNOWN = 0,
  ARG_STORAGE_CONSTANT = 1,
  ARG_STORAGE_VARIABLE = 2,
  ARG_STORAGE_TEMPORARY = 3,
  ARG_STORAGE_PARAMETER = 4,
  ARG_STORAGE_OUTPUTPARAMETER = 5,
  ARG_STORAGE_GSTATE = 6
} ArgStorage;

/// Whether an argument may vary over a surface.
typedef enum ArgDetail { ARG_DETAIL_UNKNOWN = 0, ARG_DETAIL_VARYING = 1, ARG_DETAIL_UNIFORM = 2 } ArgDetail;

/// Bit of SHADER_ARG.flags: the source declares a default value.
#define ARG_HAS_DEFAULT 1

/// Starting capacity of the argument table; larger shaders make it grow.
#define SLC_MAX_ARGS 1000

/// The extension of compiled shader file names, which the names given to
/// the reader do not carry.
#define SLC_FILE_EXTENSION ".slc"

/// The reader's own compiled shader version; newer files are refused.
#define SLC_VERSION "2.5.0b"

/// One argument of the held shader.  Every pointer in it belongs to the
/// reader and is valid until that reader's next release.
typedef struct SHADER_ARG {
  const char *arg_name;       ///< the argument's name
  ArgType arg_type;           ///< one of the argument types (0 to 4, 11 to 13)
  ArgStorage storage;         ///< parameter or outputparameter
  ArgDetail detail;           ///< varying, uniform or unknown
  const char *space;          ///< space of the default value, or NULL
  const void *default_value;  ///< `values` for numbers, the text for a string; NULL when none
  float values[16];           ///< default components in source order; 0 where the source gives none
  int flags;                  ///< ARG_HAS_DEFAULT
  int array_length;           ///< element count of an array, 0 for a single value
} SHADER_ARG;

/// One parameter record of a shader module's exported `param_info` table, in
/// the natural layout of the platform (40 bytes with 8-byte pointers).
typedef struct PARAM_INFO {
  const char *param_name;   ///< parameter name; NULL ends the table
  signed char type_code;    ///< 1 float, 2 point, 3 color, 4 string, 5 integer, 6 vector, 7 normal, 8 hpoint, 9 matrix
  signed char detail_code;  ///< 1 constant, 2 uniform, 3 varying, 4 vertex
  unsigned char skip_default;  ///< non-zero: the reader copies no default value
  unsigned char is_output;     ///< non-zero for an output parameter
  int32_t array_length;        ///< element count; 1 or less is no array
  unsigned char reserved[8];   ///< not read
  const char *space;           ///< space of the default value, or NULL
  const void *default_value;   ///< default data, the text for a string; NULL when none
} PARAM_INFO;

/// The record size a module must report in its exported `paraminfosize`.
#define PARAM_INFO_SIZE ((int32_t)sizeof(PARAM_INFO))

/// A reader: its held shader, user search path, input block and messages.
typedef struct slc_reader slc_reader;

/// Why the last load of a reader failed: slc_reason_name() gives each
/// reason's word and slc_reason_text() what it means.  The values are
/// stable; a new reason comes after the others, with a new minor version of
/// the library.
typedef enum SlcReason {
  SLC_REASON_NONE = 0,              ///< "none"
  SLC_REASON_INVALID_ARGUMENT = 1,  ///< "invalid_argument"
  SLC_REASON_NOT_FOUND = 2,         ///< "not_found"
  SLC_REASON_OPEN_FAILED = 3,       ///< "open_failed", with slc_reader_errno()
  SLC_REASON_READ_FAILED = 4,       ///< "read_failed", with slc_reader_errno()
  SLC_REASON_NOT_REGULAR_FILE = 5,  ///< "not_regular_file"
  SLC_REASON_NEWER_VERSION = 6,     ///< "newer_version"
  SLC_REASON_NO_KIND = 7,           ///< "no_kind"
  SLC_REASON_MODULE_REFUSED = 8,    ///< "module_refused"
  SLC_REASON_RECORD_SIZE = 9,       ///< "record_size"
  SLC_REASON_NO_TABLE = 10,         ///< "no_table"
  SLC_REASON_BAD_TABLE = 11,        ///< "bad_table"
  SLC_REASON_OUT_OF_MEMORY = 12     ///< "out_of_memory" (since 1.2)
} SlcReason;

/// What slc_reader_find() found.
typedef enum SlcFound { SLC_FOUND_NONE = 0, SLC_FOUND_MODULE = 1, SLC_FOUND_TEXT = 2 } SlcFound;

/// Receives each message of a load, exactly as it would be printed (some end
/// without a line feed).  Called on the loading thread, during the load; it
/// must not load with, release or free that reader, and must not throw.
typedef void (*slc_message_callback)(void *user, const char *message);

/// ---- Vocabulary: constant texts, valid for the whole run ---------------------

/// Display word of an ArgType value, or NULL outside 0..13.
PARVEX_API const char *slc_type_name(int type);
/// Display word of an ArgStorage value, or NULL outside 0..6.
PARVEX_API const char *slc_storage_name(int storage);
/// Display word of an ArgDetail value, or NULL outside 0..2.
PARVEX_API const char *slc_detail_name(int detail);
/// Stable lower-case word of an SlcReason ("not_found", ...), or NULL outside the enumeration.
PARVEX_API const char *slc_reason_name(int reason);
/// What an SlcReason means, as a sentence for people without its final full
/// stop ("no candidate file exists in the current directory or along the
/// search paths"), or NULL outside the enumeration.
PARVEX_API const char *slc_reason_text(int reason);
/// The platform tag that shader module file names carry: "intelnt".
PARVEX_API const char *slc_arch_name(void);
/// How many of SHADER_ARG.values a default of ArgType `type` fills: 1 for a
/// float, 3 for a point, color, vector or normal, 16 for a matrix, 0 for any
/// other value (a string's default is its text).
PARVEX_API int slc_type_value_count(int type);
/// The library's own version, "MAJOR.MINOR.PATCH" (not the compiled shader
/// format version, which is SLC_VERSION).
PARVEX_API const char *slc_library_version(void);

/// ---- Readers -----------------------------------------------------------------
///
/// Every slc_reader_ function but slc_reader_free() needs a reader made by
/// slc_reader_new() or slc_default_reader(); NULL is not one.

/// Making and freeing readers.

/// A new, empty reader that prints its messages on standard error and has no
/// user search path; NULL when out of memory.  Free it with slc_reader_free().
PARVEX_API slc_reader *slc_reader_new(void);
/// Releases what `reader` holds and frees it; every text and record it handed
/// out becomes invalid.  NULL is ignored.  Never for slc_default_reader().
PARVEX_API void slc_reader_free(slc_reader *reader);
/// The reader behind the process-wide functions.  It lives for the whole
/// process and is never freed; it prints its messages on standard error
/// unless a callback is set on it.
PARVEX_API slc_reader *slc_default_reader(void);

/// Settings, kept across loads.

/// Sends the reader's messages to `callback` (with `user`) instead of standard
/// error; a NULL callback prints nothing.  The text is kept either way.
PARVEX_API void slc_reader_set_message_callback(slc_reader *reader, slc_message_callback callback, void *user);
/// Sets the user search path, searched after the current directory and before
/// ZARNSHADERS / SHADERS: directories separated by ':' or ';', an element
/// optionally beginning with a drive prefix ("C:").  A leading '&' appends
/// the rest of `path` to the current user path, without inserting a
/// separator.  NULL is ignored.  When memory runs out the path stays as it
/// was, and every load fails with SLC_REASON_OUT_OF_MEMORY until a whole path
/// (one without '&') is set.
PARVEX_API void slc_reader_set_path(slc_reader *reader, const char *path);
/// The user search path; NULL when none was ever set.  Valid until the next
/// slc_reader_set_path() on the reader.
PARVEX_API const char *slc_reader_get_path(const slc_reader *reader);
/// Modes of the search cache, slc_reader_set_listing_cache(); in settings
/// (ZAVEDO_LISTINGS) they are the words "off", "on" and "eager".  Off: every
/// candidate is an existence test (the default).  On: a directory is read
/// once enough look-ups failed in it to pay for that.  Eager: every
/// directory is read at its first look-up.
typedef enum SlcListingMode { SLC_LISTINGS_OFF = 0, SLC_LISTINGS_ON = 1, SLC_LISTINGS_EAGER = 2 } SlcListingMode;

/// Sets the reader's search cache to `mode`, an SlcListingMode (any other
/// value is SLC_LISTINGS_OFF), and drops what it held.  With the cache on,
/// the reader reads each directory of the search once, and a candidate its
/// listing lacks is absent without a system call; one it lists is tested as
/// without the cache.  Only directories whose look-ups compare names byte
/// for byte answer from their listing; on network and other file systems
/// that may fold case, each directory is asked once whether it does.  After
/// any load or unload of a shader module, by any reader, each listing of
/// every reader is checked against its directory at its next use, and read
/// again when the directory changed.
/// Files that appear otherwise while the cache is on may be missed until it
/// is set again; so may a change of the current directory.
/// Readers of one process share listings: a listing lives while a reader
/// holds it, that is until the reader is freed, its cache is set again, or
/// the listing's directory is read again; the process keeps no listing that
/// no reader holds.  A reader holds at most 2 MiB of listings.
PARVEX_API void slc_reader_set_listing_cache(slc_reader *reader, int mode);
/// A count that grows when the current directory, ZARNSHADERS or SHADERS
/// changed since this reader's last call (0 at the first call): what a
/// look-up depends on, for a caller that keeps what it looked up earlier.
/// slc_publish_search_setting() asks the same for the whole process.
PARVEX_API unsigned long slc_reader_search_generation(slc_reader *reader);
/// With `on` non-zero, the reader's loads take ZARNSHADERS and SHADERS from
/// the setting last published by slc_publish_search_setting() (neither set
/// before the first), never from the environment, so that the reader may
/// look shaders up on one thread while another changes the environment.
/// Off, as a new reader is, every load reads the environment.
PARVEX_API void slc_reader_use_published_setting(slc_reader *reader, int on);

/// Loads.  slc_reader_load(), slc_reader_load_text() and slc_reader_find()
/// start afresh: the messages, the reason and the error number of the
/// previous load are dropped.  A load starts from an empty (released) reader.

/// Finds and loads shader `name`: 0 on success, -1 on failure, with
/// slc_reader_reason() telling why.  A failed load may leave part of its work
/// behind (a name, some records, an open file); only the release empties the
/// reader, except after SLC_REASON_OUT_OF_MEMORY, which leaves it empty.
PARVEX_API int slc_reader_load(slc_reader *reader, const char *name);
/// Loads the compiled shader text of `size` bytes at `data`: no search, no
/// file system; the data is not kept.  `found_path` (may be NULL) is what
/// slc_reader_found_path() reports and what the messages name.  0 or -1, as
/// slc_reader_load().
PARVEX_API int slc_reader_load_text(slc_reader *reader, const char *data, size_t size, const char *found_path);
/// The first half of slc_reader_load(): looks for shader `name` and keeps
/// what it found, without opening it; slc_reader_found_path() names it.
/// SLC_FOUND_NONE when nothing was found (slc_reader_reason() tells why).
PARVEX_API SlcFound slc_reader_find(slc_reader *reader, const char *name);
/// The second half: loads what slc_reader_find() found, 0 or -1.  Between the
/// two halves the reader is not to be released.
PARVEX_API int slc_reader_load_found(slc_reader *reader);
/// Returns the reader to its empty state: frees the shader's texts and
/// records, closes the text file, unloads the module.  Keeps the settings.
/// Does nothing on an empty reader.
PARVEX_API void slc_reader_release(slc_reader *reader);

/// What the last load gave.  The queries never fail and never allocate.

/// Why the last load failed; SLC_REASON_NONE after a successful one.
PARVEX_API SlcReason slc_reader_reason(const slc_reader *reader);
/// The system's error number for SLC_REASON_OPEN_FAILED and SLC_REASON_READ_FAILED; 0 otherwise.
PARVEX_API int slc_reader_errno(const slc_reader *reader);
/// Every message of the last load, concatenated as delivered ("" when none;
/// after SLC_REASON_OUT_OF_MEMORY it may hold that load's last message
/// alone).  Valid until the next load.
PARVEX_API const char *slc_reader_messages(const slc_reader *reader);
/// The held shader's own name, or NULL when none is held.  Valid until the release.
PARVEX_API const char *slc_reader_shader_name(const slc_reader *reader);
/// The file the last load found, also when loading it then failed; NULL when
/// none was found.  Valid until the release.
PARVEX_API const char *slc_reader_found_path(const slc_reader *reader);
/// The held shader's kind (ARG_TYPE_SURFACE to ARG_TYPE_IMAGER): the kind the
/// last load read, kept by the release; 0 before the first load.
PARVEX_API ArgType slc_reader_shader_type(const slc_reader *reader);
/// Number of arguments of the held shader; 0 when none is held.
PARVEX_API int slc_reader_arg_count(const slc_reader *reader);
/// Argument at `position`, counted from 1, or NULL outside
/// 1..slc_reader_arg_count().  Valid until the release.
PARVEX_API const SHADER_ARG *slc_reader_arg_by_index(const slc_reader *reader, int position);
/// First argument, in declaration order, named exactly `name` (case
/// included), or NULL.  Valid until the release.
PARVEX_API const SHADER_ARG *slc_reader_arg_by_name(const slc_reader *reader, const char *name);

/// ---- What look-ups depend on, for the whole process ---------------------------

/// Takes what look-ups depend on besides the file system and the user search
/// path (the current directory, ZARNSHADERS and SHADERS) and publishes it
/// for the readers set to slc_reader_use_published_setting().  Gives its
/// generation: a count that grows each time the setting taken differs from
/// the one published before, or could not be taken (0 at the first call),
/// for a caller that keeps what it looked up earlier.  Calls must not
/// overlap: make them from the one thread that may change the setting.
PARVEX_API unsigned long slc_publish_search_setting(void);

/// ---- The process-wide functions: the same on slc_default_reader() ------------

/// slc_reader_load(slc_default_reader(), name).
PARVEX_API int slc_load_shader(const char *name);
/// slc_reader_release(slc_default_reader()).
PARVEX_API void slc_release_shader(void);
/// slc_reader_shader_name(slc_default_reader()).
PARVEX_API const char *slc_shader_name(void);
/// slc_reader_found_path(slc_default_reader()).
PARVEX_API const char *slc_found_path(void);
/// slc_reader_shader_type(slc_default_reader()).
PARVEX_API ArgType slc_shader_type(void);
/// slc_reader_arg_count(slc_default_reader()).
PARVEX_API int slc_arg_count(void);
/// slc_reader_arg_by_index(slc_default_reader(), position).
PARVEX_API const SHADER_ARG *slc_arg_by_index(int position);
/// slc_reader_arg_by_name(slc_default_reader(), name).
PARVEX_API const SHADER_ARG *slc_arg_by_name(const char *name);
/// slc_reader_set_path(slc_default_reader(), path).
PARVEX_API void slc_set_path(const char *path);
/// slc_reader_get_path(slc_default_reader()).
PARVEX_API const char *slc_get_path(void);

#ifdef __cplusplus
}
#endif

#endif  // PARVEX_PARVEX_H
