// The reader's fixed vocabulary: display words, kind words, reason words and
// texts, the platform tag and the value count of each argument type.
#include "parvex/parvex_internal.h"

namespace {

// The display words of the argument types are also the type words of a
// declaration.
constexpr std::string_view type_words[] = {
    "unknown",      "point",  "color",          "float",  "string", "surface", "light",
    "displacement", "volume", "transformation", "imager", "vector", "normal",  "matrix",
};
// Looked up by position, so the order must follow the numeric storage values: 4 gives "parameter",
// 5 gives "outputparameter".
const char* const storage_words[] = {
    "unknown", "constant", "variable", "temporary", "parameter", "outputparameter", "gstate",
};
const char* const detail_words[] = {"unknown", "varying", "uniform"};
// Indexed by SlcReason.
const char* const reason_words[] = {
    "none",    "invalid_argument", "not_found",   "open_failed", "read_failed", "not_regular_file", "newer_version",
    "no_kind", "module_refused",   "record_size", "no_table",    "bad_table",   "out_of_memory",
};

// What each reason means, indexed by SlcReason: the one text of it that the
// parvex command's manual, the library's documentation and the Python module
// show.
const char* const reason_texts[] = {
    "the load did not fail (or there was none)",
    "a NULL name or buffer was given",
    "no candidate file exists in the current directory or along the search paths",
    "the file found could not be opened",
    "reading the file found failed",
    "the text file found is a directory, a FIFO or a device",
    ("the file was compiled for a newer reader than " SLC_VERSION),
    "the file or module names no shader kind",
    "the dynamic loader refused the module",
    "the module reports another PARAM_INFO size",
    "the module exports no param_info table",
    "the module's param_info table has no end record inside its object",
    "memory ran out; the reader was left empty",
};
// Both arrays hold pointers, so equal byte sizes mean equal counts: a reason added to one list
// alone stops the build. The order of the entries is not checked.
static_assert(sizeof reason_texts == sizeof reason_words, "a text for every reason");

// N is deduced from the array passed, so the bound follows the table when words are added. With
// the three detail words, 2 gives "uniform", while 3 and -1 give a null pointer.
template <std::size_t N>
const char* word_of(const char* const (&words)[N], int value) {
  return value >= 0 && static_cast<std::size_t>(value) < N ? words[value] : nullptr;
}

struct KindWord {
  const char* word;
  ArgType kind;
};
// The value types are left out, so slc_kind_of_word() refuses "float" although it is a type word.
constexpr KindWord kind_words[] = {
    {"surface", ARG_TYPE_SURFACE},
    {"light", ARG_TYPE_LIGHT},
    {"volume", ARG_TYPE_VOLUME},
    {"displacement", ARG_TYPE_DISPLACEMENT},
    {"transformation", ARG_TYPE_TRANSFORMATION},
    {"imager", ARG_TYPE_IMAGER},
};

}  // namespace

// Compares the whole word, case included. On false, `kind` keeps what the caller had in it, so
// test the result before using it.
bool slc_kind_of_word(std::string_view word, ArgType& kind) {
  for (const KindWord& entry : kind_words) {
    if (word == entry.word) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

// Runs parallel to slc_type_words: one position must mean the same type in both, so add or move a
// type in both together.
const ArgType slc_declared_types[slc_declared_type_count] = {
    ARG_TYPE_FLOAT, ARG_TYPE_POINT, ARG_TYPE_COLOR, ARG_TYPE_STRING, ARG_TYPE_VECTOR, ARG_TYPE_NORMAL, ARG_TYPE_MATRIX};
const std::string_view slc_type_words[slc_declared_type_count] = {
    type_words[ARG_TYPE_FLOAT],  type_words[ARG_TYPE_POINT],  type_words[ARG_TYPE_COLOR], type_words[ARG_TYPE_STRING],
    type_words[ARG_TYPE_VECTOR], type_words[ARG_TYPE_NORMAL], type_words[ARG_TYPE_MATRIX]};

// data() serves as a C string because the views were made from whole literals, whose terminating
// zero follows the text. 13 gives "matrix"; 14 gives null.
const char* slc_type_name(int type) {
  constexpr int count = static_cast<int>(sizeof type_words / sizeof type_words[0]);
  return type >= 0 && type < count ? type_words[type].data() : nullptr;
}

const char* slc_storage_name(int storage) { return word_of(storage_words, storage); }

const char* slc_detail_name(int detail) { return word_of(detail_words, detail); }

const char* slc_reason_name(int reason) { return word_of(reason_words, reason); }

const char* slc_reason_text(int reason) { return word_of(reason_texts, reason); }

const char* slc_arch_name(void) { return "intelnt"; }

// Numbers in one value of the type, array length left out. Strings, shader kinds and unknown codes
// all give 0.
int slc_type_value_count(int type) {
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

const char* slc_library_version(void) { return PARVEX_LIBRARY_VERSION; }
