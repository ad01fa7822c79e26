// Drives the declaration dictionary with arbitrary texts and checks it against
// a plain model: a map from each key to its parameter name, class, type and
// count, filled by the parsing rules of declarations and inline prefixes.
//
// Each input runs on a table of its own (a few buckets, so that chains are
// long) and ends with every modelled key found with its modelled values.
// Checked on the way: declare returns the pooled parameter name the rules
// give; a declaration that is found is found again, the same entry with the
// same values, without a new entry; inline_prefix_length, value_size and the
// display words follow their definitions; format_declaration writes exactly
// the defined text, cut to fit its 24 bytes, into a buffer of exactly that
// size.  declare_parameter is checked on the process-wide dictionary.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fuzz_common.h"
#include "support/declarations.h"
#include "support/string_pool.h"

namespace {

struct Word {
  const char* text;
  int code;
};

constexpr Word class_words[] = {{"uniform", 2}, {"varying", 3}, {"vertex", 4}, {"constant", 1}};
constexpr Word type_words[] = {{"float", 1},  {"integer", 5}, {"int", 5},    {"point", 2},  {"color", 3},
                               {"string", 4}, {"vector", 6},  {"normal", 7}, {"hpoint", 8}, {"matrix", 9}};
constexpr const char* prefix_words[] = {"constant", "uniform", "varying", "vertex", "float", "integer", "int",
                                        "point",    "vector",  "normal",  "hpoint", "color", "string",  "matrix"};
constexpr const char* class_names[] = {"", "constant", "uniform", "varying", "vertex"};
constexpr const char* type_names[] = {"",        "float",  "point",  "color",  "string",
                                      "integer", "vector", "normal", "hpoint", "matrix"};
// Inline prefixes longer than this are not inline declarations.
constexpr int longest_inline_prefix = 63;

bool begins_with(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

template <size_t N>
int read_word(const char*& p, const Word (&words)[N], int fallback) {
  for (const Word& w : words) {
    if (begins_with(p, w.text)) {
      p += std::strlen(w.text);
      return w.code;
    }
  }
  return fallback;
}

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The standard decimal conversion: leading white space, a sign, digits; the
// value saturates at the limits of long.
long decimal(const char* p) {
  while (is_c_space(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    if (negative) {
      value = value < (LONG_MIN + digit) / 10 ? LONG_MIN : value * 10 - digit;
    } else {
      value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
    }
  }
  return value;
}

struct Values {
  int decl_class, decl_type, element_count;
  bool operator==(const Values&) const = default;
};

// Class word, type word, bracketed count; only the space character separates.
Values parse(const char* declaration) {
  const char* p = declaration != nullptr ? declaration : "";
  while (*p == ' ') ++p;
  const int decl_class = read_word(p, class_words, 2);
  while (*p == ' ') ++p;
  const int decl_type = read_word(p, type_words, 0);
  while (*p == ' ') ++p;
  const long count = *p == '[' ? decimal(p + 1) : 1;
  // Only the low 16 bits of the count are kept.
  return {decl_class, decl_type, static_cast<std::int16_t>(static_cast<std::uint16_t>(count & 0xFFFF))};
}

int prefix_length(const char* token) {
  for (const char* word : prefix_words) {
    if (!begins_with(token, word)) continue;
    const char* after = token + std::strlen(word);
    if (*after == ' ') return static_cast<int>(after - token);
    if (*after == '[') {
      if (const char* close = std::strchr(after, ']')) return static_cast<int>(close - token) + 1;
    }
  }
  return 0;
}

template <size_t N>
std::string word_of(const char* const (&words)[N], int code) {
  return code >= 0 && static_cast<size_t>(code) < N ? words[code] : "";
}

std::string formatted(int decl_class, int decl_type, int count) {
  std::string text = word_of(class_names, decl_class) + " " + word_of(type_names, decl_type);
  if (count > 1) text += "[" + std::to_string(count) + "]";
  if (count < 0) text += "[]";
  return text.substr(0, declaration_text_bytes - 1);
}

// One modelled entry.
struct Entry {
  std::string parameter_name;
  Values values;
};

// The dictionary of one input, as the rules make it.
class Model {
 public:
  // The entry of `token`, recording an inline declaration on first use.
  Entry* find_declaration(const std::string& token) {
    if (auto it = entries_.find(token); it != entries_.end()) return &it->second;
    const int length = prefix_length(token.c_str());
    if (length == 0 || length > longest_inline_prefix || token.size() == static_cast<size_t>(length)) return nullptr;
    Entry& made = entries_[token];
    made = {token.substr(length + 1), parse(token.substr(0, length).c_str())};
    return &made;
  }

  // The parameter name that declare returns.
  std::string declare(const std::string& name, const char* declaration, const char* token, bool skip_lookup) {
    const Values values = parse(declaration);
    Entry* entry = skip_lookup ? nullptr : find_declaration(name);
    if (entry == nullptr) {
      const std::string key = token != nullptr ? token : name;
      // A key that is already linked refuses the new entry and keeps its values.
      if (entries_.count(key) != 0) return name;
      entry = &entries_[key];
      entry->parameter_name = name;
    }
    entry->values = values;
    return entry->parameter_name;
  }

  const std::map<std::string, Entry>& entries() const { return entries_; }

 private:
  std::map<std::string, Entry> entries_;  // by key
};

Values values_of(const Declaration& d) { return {d.decl_class, d.decl_type, d.element_count}; }

void check_entry(const Declaration* found, const Entry* expected) {
  FUZZ_CHECK((found == nullptr) == (expected == nullptr));
  if (found == nullptr) return;
  FUZZ_CHECK(found->parameter_name == intern_string(expected->parameter_name.c_str()));
  FUZZ_CHECK(values_of(*found) == expected->values);
}

void check_format(int decl_class, int decl_type, int count) {
  // Exactly the promised room, so that a longer write is a sanitizer report.
  const auto out = std::make_unique<char[]>(declaration_text_bytes);
  format_declaration(out.get(), decl_class, decl_type, count);
  FUZZ_CHECK(out.get() == formatted(decl_class, decl_type, count));
}

std::int32_t expected_value_size(const Entry* entry) {
  if (entry == nullptr || entry->values.decl_type < 0 || entry->values.decl_type > 9) return 0;
  return entry->values.element_count * decl_type_size[entry->values.decl_type];
}

class Run {
 public:
  explicit Run(FuzzedDataProvider& input) : input_(input), table_(input.ConsumeIntegralInRange<std::uint32_t>(1, 13)) {}

  void step() {
    switch (input_.ConsumeIntegralInRange(0, 6)) {
      case 0:
        declare();
        break;
      case 1:
        find_declaration();
        break;
      case 2: {
        const std::string token = text();
        FUZZ_CHECK(inline_prefix_length(token.c_str()) == prefix_length(token.c_str()));
        break;
      }
      case 3:
        check_format(input_.ConsumeIntegral<int>(), input_.ConsumeIntegral<int>(), input_.ConsumeIntegral<int>());
        break;
      case 4: {
        const int code = input_.ConsumeIntegral<int>();
        FUZZ_CHECK(decl_class_name(code) != nullptr && decl_class_name(code) == word_of(class_names, code));
        FUZZ_CHECK(decl_type_name(code) != nullptr && decl_type_name(code) == word_of(type_names, code));
        break;
      }
      case 5:
        declare_parameter_globally();
        break;
      default: {
        const std::string token = text();
        FUZZ_CHECK(table_.value_size(token.c_str()) == expected_value_size(model_.find_declaration(token)));
        break;
      }
    }
    FUZZ_CHECK(table_.added == static_cast<std::int32_t>(model_.entries().size()));
  }

  // Every modelled key is linked with its modelled values.
  void check_all() {
    for (const auto& [key, entry] : model_.entries()) {
      check_entry(static_cast<const Declaration*>(table_.find(key.c_str())), &entry);
    }
  }

 private:
  // Arbitrary text, often led by a declaration word so that the parsers get
  // past their first test.
  std::string text() {
    std::string result;
    if (input_.ConsumeBool())
      result = prefix_words[input_.ConsumeIntegralInRange<size_t>(0, std::size(prefix_words) - 1)];
    result += input_.ConsumeRandomLengthString(80);
    return result.c_str();  // the library sees texts up to their first NUL
  }

  std::optional<std::string> optional_text() {
    if (input_.ConsumeBool()) return std::nullopt;
    return text();
  }

  void declare() {
    const std::string name = text();
    const std::optional<std::string> declaration = optional_text();
    const std::optional<std::string> token = optional_text();
    const bool skip_lookup = input_.ConsumeBool();
    const char* declaration_text = declaration ? declaration->c_str() : nullptr;
    const char* token_text = token ? token->c_str() : nullptr;
    const std::string expected = model_.declare(name, declaration_text, token_text, skip_lookup);
    const char* returned = table_.declare(name.c_str(), declaration_text, token_text, skip_lookup ? 1 : 0);
    FUZZ_CHECK(returned == intern_string(expected.c_str()));
  }

  void find_declaration() {
    const std::string token = text();
    const Entry* expected = model_.find_declaration(token);
    const Declaration* found = table_.find_declaration(token.c_str());
    check_entry(found, expected);
    if (found == nullptr) return;
    const Values first = values_of(*found);
    const std::int32_t added = table_.added;
    FUZZ_CHECK(table_.find_declaration(token.c_str()) == found);
    FUZZ_CHECK(values_of(*found) == first && table_.added == added);
    const auto out = std::make_unique<char[]>(declaration_text_bytes);
    found->format(out.get());
    FUZZ_CHECK(out.get() == formatted(first.decl_class, first.decl_type, first.element_count));
  }

  // The process-wide dictionary holds what earlier inputs left, so only the
  // result of this one declaration is checked.
  void declare_parameter_globally() {
    const std::string name = text();
    const std::optional<std::string> declaration = optional_text();
    const std::int32_t added = declaration_table.added;
    const char* returned = declare_parameter(name.c_str(), declaration ? declaration->c_str() : nullptr);
    if (!declaration || declaration->empty()) {
      FUZZ_CHECK(returned == intern_string(name.c_str()));
      FUZZ_CHECK(declaration_table.added == added);
      return;
    }
    const Declaration* found = declaration_table.find_declaration(name.c_str());
    FUZZ_CHECK(found != nullptr && found->parameter_name == returned);
    FUZZ_CHECK(values_of(*found) == parse(declaration->c_str()));
  }

  FuzzedDataProvider& input_;
  DeclarationTable table_;
  Model model_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Run run(input);
  while (input.remaining_bytes() > 0) run.step();
  run.check_all();
  return 0;
}
