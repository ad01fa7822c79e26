/*
 * The dictionary of RenderMan parameter declarations.
 *
 * A declaration is an optional class word (constant, uniform, varying, vertex;
 * uniform when absent), a type word (float, integer or int, point, color,
 * string, vector, normal, hpoint, matrix) and an optional element count in
 * brackets, as in "uniform float" or "float[3]".  A parameter is declared
 * explicitly with `declare_parameter`, or inline by a token that carries its
 * declaration in front of the name ("float Kd", "float[3] pos"), which
 * `find_declaration` recognises and records on first use.
 *
 * Every name and token the dictionary stores is pooled with `intern_string`.
 * Entries are never removed before exit.  Single-threaded.
 */
#ifndef SUPPORT_DECLARATIONS_H
#define SUPPORT_DECLARATIONS_H

#include <cstdint>

#include "support/symbol_table.h"

/// Type codes; any other code has no type word.
enum DeclType : std::int8_t {
  DECL_NO_TYPE = 0,
  DECL_FLOAT = 1,
  DECL_POINT = 2,
  DECL_COLOR = 3,
  DECL_STRING = 4,
  DECL_INTEGER = 5,
  DECL_VECTOR = 6,
  DECL_NORMAL = 7,
  DECL_HPOINT = 8,
  DECL_MATRIX = 9,
};

/// Class codes; parsing never gives DECL_NO_CLASS.
enum DeclClass : std::int8_t {
  DECL_NO_CLASS = 0,
  DECL_CONSTANT = 1,
  DECL_UNIFORM = 2,
  DECL_VARYING = 3,
  DECL_VERTEX = 4,
};

/// Room that format_declaration needs: "constant integer[32767]" and its terminator.
constexpr int declaration_text_bytes = 24;

/// A declared parameter, found under its token; owned by its table.
class Declaration : public Symbol {
 public:
  /// Keyed by `token` when given, else by `name`; both must outlive the entry.
  explicit Declaration(const char* name, const char* token = nullptr);

  /// element_count times the decl_type_size factor of decl_type.
  std::int32_t value_size() const;
  /// Writes the declaration text into `out` (declaration_text_bytes at least).
  void format(char* out) const;

  const char* const parameter_name;  ///< the bare name, pooled
  std::int8_t decl_type = 0;         ///< DeclType code
  std::int8_t decl_class = 0;        ///< DeclClass code
  std::int16_t element_count = 0;    ///< 1 without brackets, else the bracketed number
};

/// A SymbolTable whose entries are all Declaration objects.
class DeclarationTable : public SymbolTable {
 public:
  using SymbolTable::SymbolTable;

  /// Parses `declaration` (null reads as "") and stores class, type and count
  /// in the entry for `name` (keyed by `token` when given), making the entry
  /// unless skip_lookup is 0 and one exists.  Returns its pooled parameter name.
  const char* declare(const char* name, const char* declaration, const char* token, int skip_lookup);
  /// The declaration of `token`, recording an inline declaration on first use;
  /// null when undeclared.  Owned by the table.
  Declaration* find_declaration(const char* token);
  /// value_size of the declaration of `token`, 0 when undeclared.
  std::int32_t value_size(const char* token);
};

/// Declares `name` in declaration_table; with a null or empty declaration only
/// pools the name.  Returns the pooled parameter name.
const char* declare_parameter(const char* name, const char* declaration);
/// Writes "class type", then "[count]" for counts above 1 or "[]" for negative
/// ones; writes at most declaration_text_bytes bytes, terminator included.
void format_declaration(char* out, int decl_class, int decl_type, int count);
/// Display word of a type code; "" for unknown codes, never null.
const char* decl_type_name(int decl_type);
/// Display word of a class code; "" for unknown codes, never null.
const char* decl_class_name(int decl_class);
/// Length of the inline declaration prefix of `token` ("float", "float[3]"), or 0.
int inline_prefix_length(const char* token);

/// The dictionary: 5003 buckets, built at start-up after the string pool.
extern DeclarationTable declaration_table;
/// Grows by sizeof(Declaration) for every Declaration made; never reset.
extern std::int32_t declaration_bytes;
/// Elements per value of each DeclType code: float 1, point 3, ..., matrix 16.
extern const std::int32_t decl_type_size[10];
/// The words an inline declaration may begin with, in the order they are tried.
extern const char* const inline_prefix_words[14];

#endif
