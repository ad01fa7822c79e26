// The reader's state, its queries and the release that empties it.
#include <cstring>

#include "parvex/parvex_internal.h"

namespace {

// The position in each of these tables is the enum value it names, so entries may not be
// reordered: slc_type_name(3) gives "float".
const char* const type_words[] = {
    "unknown",      "point",  "color",          "float",  "string", "surface", "light",
    "displacement", "volume", "transformation", "imager", "vector", "normal",  "matrix",
};
const char* const storage_words[] = {
    "unknown", "constant", "variable", "temporary", "parameter", "outputparameter", "gstate",
};
const char* const detail_words[] = {"unknown", "varying", "uniform"};

struct KindWord {
  const char* word;
  ArgType kind;
};
// Just these six words name a shader kind; other entries of type_words, such as "point", are not
// accepted as one.
constexpr KindWord kind_words[] = {
    {"surface", ARG_TYPE_SURFACE},
    {"light", ARG_TYPE_LIGHT},
    {"volume", ARG_TYPE_VOLUME},
    {"displacement", ARG_TYPE_DISPLACEMENT},
    {"transformation", ARG_TYPE_TRANSFORMATION},
    {"imager", ARG_TYPE_IMAGER},
};

// N is taken from the table, so the bound follows its length: detail_words has three entries, so 2
// gives "uniform" and 3 gives null. Negative values are refused before the cast could turn them
// into large indexes.
template <std::size_t N>
const char* word_of(const char* const (&words)[N], int value) {
  return value >= 0 && static_cast<std::size_t>(value) < N ? words[value] : nullptr;
}

}  // namespace

ReaderState slc_state;

const char* TextStore::copy(std::string_view text) {
  const std::size_t needed = text.size() + 1;
  // The count includes the closing NUL: with 8000 of 8192 bytes used, a text of 191 characters
  // still fits and one of 192 opens a new block. Earlier copies stay put, since growing the vector
  // moves the owning pointers and not the characters.
  if (blocks_.empty() || blocks_.back().capacity - block_used_ < needed) {
    // A text too long for an ordinary block gets one of exactly its own size, which is then full,
    // so the next copy opens another.
    const std::size_t capacity = needed > block_size ? needed : block_size;
    blocks_.push_back({std::make_unique<char[]>(capacity), capacity});
    block_used_ = 0;
  }
  char* place = blocks_.back().data.get() + block_used_;
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(place, text.data(), text.size());
  place[text.size()] = '\0';
  block_used_ += needed;
  return place;
}

void TextStore::clear() {
  // An oversized first block is not kept, so one very long text does not hold its memory for later
  // shaders.
  const bool keep_first = !blocks_.empty() && blocks_.front().capacity == block_size;
  blocks_.resize(keep_first ? 1 : 0);
  block_used_ = 0;
}

// The comparison is exact, case included, and `kind` is left untouched when no word matches.
bool slc_kind_of_word(std::string_view word, ArgType& kind) {
  for (const KindWord& entry : kind_words) {
    if (word == entry.word) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

// The count is not raised here: until it is, a further call blanks and returns the same record.
SHADER_ARG& slc_new_arg() {
  ReaderState& s = slc_state;
  if (s.arg_count == static_cast<int>(s.arg_blocks.size()) * SLC_MAX_ARGS) {
    s.arg_blocks.push_back(std::make_unique<SHADER_ARG[]>(SLC_MAX_ARGS));
  }
  SHADER_ARG& arg = s.arg_at(s.arg_count);
  // Copied from a blank record: that compiles to a few vector stores, where
  // assigning SHADER_ARG{} becomes a string instruction slow to start.
  static constexpr SHADER_ARG blank{};
  std::memcpy(&arg, &blank, sizeof arg);
  return arg;
}

// The count and the text pointers are reset before the file and the module go, so the queries
// below then report an empty state.
void slc_release_shader(void) {
  ReaderState& s = slc_state;
  s.arg_count = 0;
  s.current_shader_name = nullptr;
  s.found_path = nullptr;
  s.texts.clear();
  if (s.slc_file != nullptr) {
    std::fclose(s.slc_file);
    s.slc_file = nullptr;
    slc_drop_input();
  }
  if (s.shader_module != nullptr) {
    platform_unload_library(s.shader_module);
    s.shader_module = nullptr;
  }
}

const char* slc_shader_name(void) { return slc_state.current_shader_name; }

const char* slc_found_path(void) { return slc_state.found_path; }

ArgType slc_shader_type(void) { return slc_state.current_shader_type; }

int slc_arg_count(void) { return slc_state.arg_count; }

const SHADER_ARG* slc_arg_by_index(int position) {
  if (position < 1 || position > slc_state.arg_count) return nullptr;
  return &slc_state.arg_at(position - 1);
}

const SHADER_ARG* slc_arg_by_name(const char* name) {
  // A null name matches nothing; it must not reach strcmp.
  if (name == nullptr) return nullptr;
  for (int i = 0; i < slc_state.arg_count; ++i) {
    const SHADER_ARG& arg = slc_state.arg_at(i);
    if (std::strcmp(arg.arg_name, name) == 0) return &arg;
  }
  return nullptr;
}

const char* slc_type_name(int type) { return word_of(type_words, type); }

const char* slc_storage_name(int storage) { return word_of(storage_words, storage); }

const char* slc_detail_name(int detail) { return word_of(detail_words, detail); }

// This word becomes part of the module file name that the search looks for.
const char* slc_arch_name(void) { return "intelnt"; }
