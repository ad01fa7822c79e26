// The reader's fixed vocabulary: display words, kind words, reason words,
// the platform tag and the value count of each argument type.
#include "parvex/parvex_internal.h"

namespace {

const char* const type_words[] = {
    "unknown",      "point",  "color",          "float",  "string", "surface", "light",
    "displacement", "volume", "transformation", "imager", "vector", "normal",  "matrix",
};
const char* const storage_words[] = {
    "unknown", "constant", "variable", "temporary", "parameter", "outputparameter", "gstate",
};
const char* const detail_words[] = {"unknown", "varying", "uniform"};
// Indexed by SlcReason.
const char* const reason_words[] = {
    "none",    "invalid_argument", "not_found",   "open_failed", "read_failed", "not_regular_file", "newer_version",
    "no_kind", "module_refused",   "record_size", "no_table",    "bad_table",   "out_of_memory",
};

template <std::size_t N>
const char* word_of(const char* const (&words)[N], int value) {
  return value >= 0 && static_cast<std::size_t>(value) < N ? words[value] : nullptr;
}

struct KindWord {
  const char* word;
  ArgType kind;
};
constexpr KindWord kind_words[] = {
    {"surface", ARG_TYPE_SURFACE},
    {"light", ARG_TYPE_LIGHT},
    {"volume", ARG_TYPE_VOLUME},
    {"displacement", ARG_TYPE_DISPLACEMENT},
    {"transformation", ARG_TYPE_TRANSFORMATION},
    {"imager", ARG_TYPE_IMAGER},
};

}  // namespace

bool slc_kind_of_word(std::string_view word, ArgType& kind) {
  for (const KindWord& entry : kind_words) {
    if (word == entry.word) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

const char* slc_type_name(int type) { return word_of(type_words, type); }

const char* slc_storage_name(int storage) { return word_of(storage_words, storage); }

const char* slc_detail_name(int detail) { return word_of(detail_words, detail); }

const char* slc_reason_name(int reason) { return word_of(reason_words, reason); }

const char* slc_arch_name(void) { return "intelnt"; }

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
