#include "support/declarations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "support/string_pool.h"

const std::int32_t decl_type_size[10] = {0, 1, 3, 3, 1, 1, 3, 3, 4, 16};

// "color" and "string" come after "hpoint" here, unlike the order in which
// declarations are parsed; either order finds the same prefix.
const char* const inline_prefix_words[14] = {
    "constant", "uniform", "varying", "vertex", "float", "integer", "int",
    "point",    "vector",  "normal",  "hpoint", "color", "string",  "matrix",
};

namespace {

struct Word {
  const char* text;
  int code;
};

// Tried in this order, by the word's letters alone: "uniformly" reads as
// "uniform", and "integer" must come before "int".
constexpr Word class_words[] = {
    {"uniform", DECL_UNIFORM},
    {"varying", DECL_VARYING},
    {"vertex", DECL_VERTEX},
    {"constant", DECL_CONSTANT},
};

constexpr Word type_words[] = {
    {"float", DECL_FLOAT},   {"integer", DECL_INTEGER}, {"int", DECL_INTEGER},   {"point", DECL_POINT},
    {"color", DECL_COLOR},   {"string", DECL_STRING},   {"vector", DECL_VECTOR}, {"normal", DECL_NORMAL},
    {"hpoint", DECL_HPOINT}, {"matrix", DECL_MATRIX},
};

// Inline prefixes are copied into a buffer of this size, terminator included.
constexpr int inline_prefix_bytes = 64;

bool begins_with(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

// Only the space character counts as white space in a declaration.
const char* skip_spaces(const char* p) {
  while (*p == ' ') ++p;
  return p;
}

// Gives the code of the first word that `p` begins with and moves `p` past
// it, or gives `fallback` and leaves `p` alone.
template <std::size_t N>
int read_word(const char*& p, const Word (&words)[N], int fallback) {
  for (const Word& w : words) {
    if (begins_with(p, w.text)) {
      p += std::strlen(w.text);
      return w.code;
    }
  }
  return fallback;
}

// A bracket starts a decimal count, read as strtol reads it (0 without digits);
// anything after the number, a closing bracket included, is ignored.
long read_count(const char* p) {
  if (*p != '[') return 1;
  return std::strtol(p + 1, nullptr, 10);
}

// Length up to and including the "]" that closes the bracket at `open`, or 0.
int bracketed_length(const char* token, const char* open) {
  const char* close = std::strchr(open, ']');
  return close == nullptr ? 0 : static_cast<int>(close - token) + 1;
}

}  // namespace

Declaration::Declaration(const char* name, const char* token)
    : Symbol(token != nullptr ? token : name), parameter_name(name) {}

std::int32_t Declaration::value_size() const {
  bool known_type = decl_type >= 0 && decl_type < std::ssize(decl_type_size);
  return known_type ? element_count * decl_type_size[decl_type] : 0;
}

void Declaration::format(char* out) const { format_declaration(out, decl_class, decl_type, element_count); }

const char* DeclarationTable::declare(const char* name, const char* declaration, const char* token, int skip_lookup) {
  const char* p = skip_spaces(declaration != nullptr ? declaration : "");
  int decl_class = read_word(p, class_words, DECL_UNIFORM);
  p = skip_spaces(p);
  int decl_type = read_word(p, type_words, DECL_NO_TYPE);
  p = skip_spaces(p);
  long count = read_count(p);

  Declaration* entry = skip_lookup != 0 ? nullptr : find_declaration(name);
  Declaration* refused = nullptr;
  if (entry == nullptr) {
    const char* pooled_name = intern_string(name);
    const char* pooled_token = token != nullptr ? intern_string(token) : nullptr;
    entry = new Declaration(pooled_name, pooled_token);
    declaration_bytes += static_cast<std::int32_t>(sizeof(Declaration));
    if (insert(entry, 0) != 0) refused = entry;
  }
  // Only the low 16 bits of the count are kept.
  entry->element_count = static_cast<std::int16_t>(count);
  entry->decl_type = static_cast<std::int8_t>(decl_type);
  entry->decl_class = static_cast<std::int8_t>(decl_class);
  const char* parameter_name = entry->parameter_name;
  // A refused entry (its key was already linked) is referred to by nobody; the
  // linked namesake keeps its values.
  delete refused;
  return parameter_name;
}

Declaration* DeclarationTable::find_declaration(const char* token) {
  if (Symbol* entry = find(token)) return static_cast<Declaration*>(entry);
  int length = inline_prefix_length(token);
  // A prefix that does not fit the buffer, or a token that ends right after
  // its prefix, is not an inline declaration.
  if (length == 0 || length >= inline_prefix_bytes || token[length] == '\0') return nullptr;
  char prefix[inline_prefix_bytes];
  std::memcpy(prefix, token, static_cast<std::size_t>(length));
  prefix[length] = '\0';
  // The one character after the prefix separates it from the name.
  declare(token + length + 1, prefix, token, 1);
  return static_cast<Declaration*>(find(token));
}

std::int32_t DeclarationTable::value_size(const char* token) {
  const Declaration* entry = find_declaration(token);
  return entry != nullptr ? entry->value_size() : 0;
}

const char* declare_parameter(const char* name, const char* declaration) {
  if (declaration == nullptr || *declaration == '\0') return intern_string(name);
  return declaration_table.declare(name, declaration, nullptr, 0);
}

void format_declaration(char* out, int decl_class, int decl_type, int count) {
  const char* class_word = decl_class_name(decl_class);
  const char* type_word = decl_type_name(decl_type);
  if (count > 1)
    std::snprintf(out, declaration_text_bytes, "%s %s[%d]", class_word, type_word, count);
  else if (count < 0)
    std::snprintf(out, declaration_text_bytes, "%s %s[]", class_word, type_word);
  else
    std::snprintf(out, declaration_text_bytes, "%s %s", class_word, type_word);
}

const char* decl_type_name(int decl_type) {
  static const char* const names[] = {"",        "float",  "point",  "color",  "string",
                                      "integer", "vector", "normal", "hpoint", "matrix"};
  return decl_type >= 0 && decl_type < std::ssize(names) ? names[decl_type] : "";
}

const char* decl_class_name(int decl_class) {
  static const char* const names[] = {"", "constant", "uniform", "varying", "vertex"};
  return decl_class >= 0 && decl_class < std::ssize(names) ? names[decl_class] : "";
}

int inline_prefix_length(const char* token) {
  for (const char* word : inline_prefix_words) {
    if (!begins_with(token, word)) continue;
    const char* after = token + std::strlen(word);
    if (*after == ' ') return static_cast<int>(after - token);
    if (*after == '[') {
      if (int length = bracketed_length(token, after)) return length;
    }
  }
  return 0;
}
