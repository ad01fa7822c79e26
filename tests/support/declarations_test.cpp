/*
 * Checks how declaration texts such as "uniform float[3]" become class, type and element count,
 * how entries are stored under pooled names, and how they are printed back. A lookup can itself
 * create an entry when the token carries an inline prefix, as in "float Kd". declare_parameter
 * works on the shared declaration_table, while the parsing cases call the same kind of table
 * directly. The counters for entries, bytes and pooled strings are compared before and after a
 * step, which shows whether something was added or only updated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/support.h"

namespace {

// declaration_table and the pool are shared by every case of the process:
// cases that use them declare names of their own and measure changes.
// Cases about parsing use a table of their own.

// A name no other case, nor an earlier run of this case, declares.
std::string fresh_name(const char* stem) {
  // Counts on through the whole process, so a repeated run gets new names: "Kd#0" first, perhaps
  // "Kd#7" later.
  static int serial = 0;
  return stem + std::string("#") + std::to_string(serial++);
}

std::string formatted(const Declaration& entry) {
  char text[declaration_text_bytes];
  entry.format(text);
  return text;
}

TEST(Declarations, ParsesClassTypeAndCount) {
  struct Case {
    const char* declaration;
    int decl_class;
    int decl_type;
    int count;
    const char* text;
  };
  // A missing class reads as uniform and a missing count as 1. Words match as prefixes, so
  // "pointy" is a point and "varyingvector" needs no space. Counts wrap to 16 signed bits: 40000 -
  // 65536 = -25536 and 70000 - 65536 = 4464. In the printed text a count of 0 or 1 has no
  // brackets, and a negative one gives empty brackets. Empty brackets, or no digits in them, read
  // as 0.
  const Case cases[] = {
      {"uniform float", DECL_UNIFORM, DECL_FLOAT, 1, "uniform float"},
      {"  constant   string", DECL_CONSTANT, DECL_STRING, 1, "constant string"},
      {"varying point", DECL_VARYING, DECL_POINT, 1, "varying point"},
      {"vertex hpoint", DECL_VERTEX, DECL_HPOINT, 1, "vertex hpoint"},
      {"float[3]", DECL_UNIFORM, DECL_FLOAT, 3, "uniform float[3]"},
      {"int", DECL_UNIFORM, DECL_INTEGER, 1, "uniform integer"},
      {"integer[3]", DECL_UNIFORM, DECL_INTEGER, 3, "uniform integer[3]"},
      {"uniform", DECL_UNIFORM, DECL_NO_TYPE, 1, "uniform "},
      {"[4]", DECL_UNIFORM, DECL_NO_TYPE, 4, "uniform [4]"},
      {"float[]", DECL_UNIFORM, DECL_FLOAT, 0, "uniform float"},
      {"float[-1]", DECL_UNIFORM, DECL_FLOAT, -1, "uniform float[]"},
      {"float[40000]", DECL_UNIFORM, DECL_FLOAT, -25536, "uniform float[]"},
      {"float[70000]", DECL_UNIFORM, DECL_FLOAT, 4464, "uniform float[4464]"},
      {"color [ 2", DECL_UNIFORM, DECL_COLOR, 2, "uniform color[2]"},
      {"matrix[x]", DECL_UNIFORM, DECL_MATRIX, 0, "uniform matrix"},
      {"uniformly normal", DECL_UNIFORM, DECL_NO_TYPE, 1, "uniform "},  // 'ly' is no type
      {"varyingvector", DECL_VARYING, DECL_VECTOR, 1, "varying vector"},
      {"pointy", DECL_UNIFORM, DECL_POINT, 1, "uniform point"},
      {"\tfloat", DECL_UNIFORM, DECL_NO_TYPE, 1, "uniform "},  // only spaces are skipped
      {"", DECL_UNIFORM, DECL_NO_TYPE, 1, "uniform "},
      {nullptr, DECL_UNIFORM, DECL_NO_TYPE, 1, "uniform "},
  };
  DeclarationTable table(17);
  for (const Case& c : cases) {
    const char* label = c.declaration ? c.declaration : "(null)";
    // Each row declares the same name, so nothing of the row before may show through: "uniform"
    // follows "integer[3]" and must still give no type and a count of 1. Here null and empty texts
    // make an entry with the defaults, whereas declare_parameter makes none for them.
    const char* name = table.declare("p", c.declaration, nullptr, 0);
    const Declaration* entry = table.find_declaration("p");
    ASSERT_NE(entry, nullptr) << label;
    EXPECT_EQ(entry->parameter_name, name) << label;
    EXPECT_EQ(entry->decl_class, c.decl_class) << label;
    EXPECT_EQ(entry->decl_type, c.decl_type) << label;
    EXPECT_EQ(entry->element_count, c.count) << label;
    EXPECT_EQ(formatted(*entry), c.text) << label;
  }
}

TEST(Declarations, ExplicitDeclarationIsKeyedByItsPooledName) {
  int bytes = declaration_bytes;
  int added = declaration_table.added;
  const std::string kd = fresh_name("Kd");
  const char* name = declare_parameter(kd.c_str(), "uniform float");
  // Both sides are const char*, so this compares addresses, not characters. Equal texts share one
  // pooled pointer, and the key checks below depend on that.
  EXPECT_EQ(name, intern_string(kd.c_str()));
  EXPECT_EQ(declaration_bytes - bytes, static_cast<int>(sizeof(Declaration)));
  EXPECT_EQ(declaration_table.added - added, 1);

  const Declaration* entry = declaration_table.find_declaration(name);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, name);
  EXPECT_EQ(entry->parameter_name, name);
  EXPECT_EQ(formatted(*entry), "uniform float");
}

TEST(Declarations, RedeclarationUpdatesTheSameEntry) {
  const std::string kd = fresh_name("Kd");
  const char* name = declare_parameter(kd.c_str(), "uniform float");
  // The pointer is kept across the redeclaration: the entry has to be changed in place, because a
  // replacement would leave earlier holders with the old values.
  const Declaration* entry = declaration_table.find_declaration(name);
  int bytes = declaration_bytes;
  EXPECT_EQ(declare_parameter(kd.c_str(), "varying color[2]"), name);
  EXPECT_EQ(declaration_table.find_declaration(name), entry);
  EXPECT_EQ(formatted(*entry), "varying color[2]");
  EXPECT_EQ(declaration_bytes, bytes);
}

TEST(Declarations, NoDeclarationOnlyPoolsTheName) {
  const std::string ks = fresh_name("Ks");
  for (const char* declaration : {static_cast<const char*>(nullptr), ""}) {
    int bytes = declaration_bytes;
    int added = declaration_table.added;
    int pooled = string_pool.added;
    const char* name = declare_parameter(ks.c_str(), declaration);
    EXPECT_EQ(name, intern_string(ks.c_str()));
    EXPECT_EQ(declaration_bytes, bytes);
    EXPECT_EQ(declaration_table.added, added);
    // Both rounds use the same name, so only the first can add it to the pool; the second must
    // find it there.
    EXPECT_LE(string_pool.added - pooled, 1);
  }
  // The name has no inline prefix, so this lookup cannot create the entry it is looking for.
  EXPECT_EQ(declaration_table.find_declaration(ks.c_str()), nullptr);
}

TEST(Declarations, InlineDeclarationIsRecordedOnce) {
  DeclarationTable table(17);
  int bytes = declaration_bytes;
  // The table is empty, so this lookup makes the entry. The key is the whole token, while the
  // parameter name is what follows the prefix.
  Declaration* entry = table.find_declaration("float Kd");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, intern_string("float Kd"));
  EXPECT_EQ(entry->parameter_name, intern_string("Kd"));
  EXPECT_EQ(formatted(*entry), "uniform float");
  EXPECT_EQ(declaration_bytes - bytes, static_cast<int>(sizeof(Declaration)));

  int lookups = table.lookups;
  int added = table.added;
  EXPECT_EQ(table.find_declaration("float Kd"), entry);
  // A repeated lookup counts as one and adds nothing, so the entry is found under the full token
  // without a second search for "Kd".
  EXPECT_EQ(table.lookups - lookups, 1);
  EXPECT_EQ(table.added, added);
}

TEST(Declarations, InlinePrefixIsOneWordWithAnOptionalCount) {
  struct Case {
    const char* token;
    const char* name;
    int decl_class;
    int decl_type;
    int count;
  };
  // Only the first word is the prefix. In "uniform float Kd" that is "uniform", so the type stays
  // unset and "float Kd" is the name. After the prefix one character is dropped: for "color[2]c"
  // that is the c itself, which leaves an empty name.
  const Case cases[] = {
      {"float Kd", "Kd", DECL_UNIFORM, DECL_FLOAT, 1},
      {"uniform float Kd", "float Kd", DECL_UNIFORM, DECL_NO_TYPE, 1},
      {"varying Cs", "Cs", DECL_VARYING, DECL_NO_TYPE, 1},
      {"float[3] pos", "pos", DECL_UNIFORM, DECL_FLOAT, 3},
      {"color[2]c", "", DECL_UNIFORM, DECL_COLOR, 2},  // one separator is skipped, whatever it is
      {"integer n", "n", DECL_UNIFORM, DECL_INTEGER, 1},
      {"int n", "n", DECL_UNIFORM, DECL_INTEGER, 1},
      {"string ", "", DECL_UNIFORM, DECL_STRING, 1},
  };
  DeclarationTable table(17);
  for (const Case& c : cases) {
    const Declaration* entry = table.find_declaration(c.token);
    ASSERT_NE(entry, nullptr) << c.token;
    EXPECT_STREQ(entry->key, c.token);
    EXPECT_STREQ(entry->parameter_name, c.name) << c.token;
    EXPECT_EQ(entry->decl_class, c.decl_class) << c.token;
    EXPECT_EQ(entry->decl_type, c.decl_type) << c.token;
    EXPECT_EQ(entry->element_count, c.count) << c.token;
  }
}

TEST(Declarations, NotAnInlineDeclaration) {
  // The limit for a prefix lies between these two: 6 characters of "float[", 56 spaces and the
  // closing bracket make 63, which is accepted. One space more makes 64, and the token counts as a
  // plain name.
  std::string prefix_of_63 = "float[" + std::string(56, ' ') + "]";
  ASSERT_EQ(prefix_of_63.size(), 63u);
  std::string prefix_of_64 = "float[" + std::string(57, ' ') + "]";
  // A leading space rules out a prefix, although declare skips it in a declaration. "float[3]" has
  // a prefix of 8 characters but nothing after it, so it makes no entry either.
  const std::string tokens[] = {
      "Kd", "floaty x", "float[3 x", "float", "float[3]", "", " float x", prefix_of_64 + " x",
  };
  DeclarationTable table(17);
  // A failed lookup must leave the table as it was, so added stays 0 through the whole list.
  for (const std::string& token : tokens) {
    int bytes = declaration_bytes;
    EXPECT_EQ(table.find_declaration(token.c_str()), nullptr) << token;
    EXPECT_EQ(table.added, 0) << token;
    EXPECT_EQ(declaration_bytes, bytes) << token;
  }
  const Declaration* longest = table.find_declaration((prefix_of_63 + " x").c_str());
  ASSERT_NE(longest, nullptr);
  EXPECT_STREQ(longest->parameter_name, "x");
  // The brackets hold only spaces, so no digits are read and the count is 0.
  EXPECT_EQ(longest->element_count, 0);
}

TEST(Declarations, InlinePrefixLength) {
  struct Case {
    const char* token;
    int length;
  };
  // The length includes the brackets and ends at the first closing one, so "matrix[a]]" gives 9. A
  // bare word needs a space after it, which is why "float" gives 0 and "float[3]" gives 8.
  // Matching is case-sensitive, and "floaty" is refused here even though a declaration would
  // accept such a word.
  const Case cases[] = {
      {"float Kd", 5}, {"integer n", 7},  {"int n", 3},         {"float[3] pos", 8},
      {"float[3]", 8}, {"matrix[a]]", 9}, {"uniform float", 7}, {"constant x", 8},
      {"floaty x", 0}, {"float[3 x", 0},  {"float", 0},         {"Kd", 0},
      {"", 0},         {"Float x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(inline_prefix_length(c.token), c.length) << c.token;
}

TEST(Declarations, DeclaringAnInlineTokenDeclaresItsEntry) {
  const std::string kd = fresh_name("Kd");
  const std::string token = "float " + kd;
  int bytes = declaration_bytes;
  // The explicit text overrides the prefix: the entry ends up as varying color, not uniform float.
  // It stays keyed by the whole token, so the plain name is still undeclared at the end.
  const char* name = declare_parameter(token.c_str(), "varying color");
  EXPECT_EQ(name, intern_string(kd.c_str()));
  EXPECT_EQ(declaration_bytes - bytes, static_cast<int>(sizeof(Declaration)));
  const Declaration* entry = declaration_table.find_declaration(token.c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->parameter_name, name);
  EXPECT_EQ(formatted(*entry), "varying color");
  EXPECT_EQ(declaration_table.find_declaration(kd.c_str()), nullptr);
}

TEST(Declarations, RefusedNewEntryLeavesTheLinkedOne) {
  DeclarationTable table(17);
  const Declaration* linked = table.find_declaration("float Kd");
  int bytes = declaration_bytes;
  // "Kd" is not declared, so a new entry keyed "float Kd" is made and refused.
  EXPECT_EQ(table.declare("Kd", "vertex matrix", "float Kd", 0), intern_string("Kd"));
  EXPECT_EQ(table.find_declaration("float Kd"), linked);
  EXPECT_EQ(formatted(*linked), "uniform float");
  EXPECT_EQ(table.added, 1);
  // One entry's worth of bytes in total, counted from after the first lookup would be none; so the
  // baseline taken above shows
  EXPECT_EQ(declaration_bytes - bytes, static_cast<int>(sizeof(Declaration)));
}

// The sizes are numbers of elements, not bytes: a point, color, vector or normal has 3, an hpoint
// 4 and a matrix 16, so "hpoint[2] h" gives 2 * 4 = 8. Without a type the size is 0. A negative
// count carries through to the result, so callers can get a value below 0.
TEST(Declarations, ValueSizeIsCountTimesElementsPerType) {
  struct Case {
    const char* token;
    int size;
  };
  const Case cases[] = {
      {"float[3] pos", 3}, {"color c", 3},   {"matrix m", 16},    {"hpoint[2] h", 8},
      {"string s", 1},     {"int i", 1},     {"normal n", 3},     {"vector v", 3},
      {"point p", 3},      {"uniform u", 0}, {"float[-2] f", -2}, {"undeclared", 0},
  };
  DeclarationTable table(17);
  for (const Case& c : cases) EXPECT_EQ(table.value_size(c.token), c.size) << c.token;
}

TEST(Declarations, FormatFitsTwentyFourBytes) {
  struct Case {
    int decl_class;
    int decl_type;
    int count;
    const char* text;
  };
  // The first row fills the buffer exactly: 23 characters and the terminating zero. The last would
  // be longer and is cut to the same 23. Codes out of range print as empty words, which leaves
  // just the space between them.
  const Case cases[] = {
      {DECL_CONSTANT, DECL_INTEGER, 32767, "constant integer[32767]"},
      {DECL_VERTEX, DECL_MATRIX, 2, "vertex matrix[2]"},
      {DECL_VARYING, DECL_NORMAL, 1, "varying normal"},
      {DECL_UNIFORM, DECL_VECTOR, -7, "uniform vector[]"},
      {DECL_NO_CLASS, DECL_NO_TYPE, 0, " "},
      {5, 10, 1, " "},
      {-1, -1, 1, " "},
      {DECL_CONSTANT, DECL_INTEGER, 2147483647, "constant integer[214748"},  // cut short
  };
  for (const Case& c : cases) {
    // The 8 extra bytes are filled with a marker, so a write past the declared size shows up as a
    // changed marker instead of damaging the stack.
    char out[declaration_text_bytes + 8];
    std::memset(out, '#', sizeof out);
    format_declaration(out, c.decl_class, c.decl_type, c.count);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(std::string(out + declaration_text_bytes, 8), "########") << c.text;
  }
}

TEST(Declarations, DisplayWords) {
  const char* types[] = {"",       "float",  "point",  "color",  "string", "integer",
                         "vector", "normal", "hpoint", "matrix", ""};
  // The loop runs one past the last type, so both ends of the range must give an empty word. The
  // order of the array fixes the numeric codes.
  for (int code = 0; code <= 10; ++code) EXPECT_STREQ(decl_type_name(code), types[code]) << code;
  EXPECT_STREQ(decl_type_name(-1), "");

  const char* classes[] = {"", "constant", "uniform", "varying", "vertex", ""};
  for (int code = 0; code <= 5; ++code) EXPECT_STREQ(decl_class_name(code), classes[code]) << code;
  EXPECT_STREQ(decl_class_name(-1), "");
}

TEST(Declarations, StandardTokensArePlainTexts) {
  EXPECT_STREQ(RI_MATTE, "matte");
  EXPECT_STREQ(RI_NDC, "NDC");
  EXPECT_STREQ(RI_CONSTANTWIDTH, "constantwidth");
  // With no declaration this only pools the name, so the result is the same pointer that
  // intern_string returns.
  EXPECT_EQ(declare_parameter(RI_KD, nullptr), intern_string("Kd"));
}

}  // namespace
