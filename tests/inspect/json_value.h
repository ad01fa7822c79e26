// A strict reader of JSON text (RFC 8259) for checking the output of
// `parvex --json`: any deviation from the grammar, a raw control character
// in a string or a byte sequence that is not UTF-8 is an error.
#ifndef ZAVEDO_TESTS_JSON_VALUE_H
#define ZAVEDO_TESTS_JSON_VALUE_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;                                        // a string's decoded UTF-8, or a number's text
  std::vector<JsonValue> items;                            // array elements
  std::vector<std::pair<std::string, JsonValue>> members;  // object members, in order

  bool is(Kind k) const { return kind == k; }
  // The member named `key`, or null when there is none.
  const JsonValue* find(const std::string& key) const;
};

// Parses `text`, which must hold exactly one JSON value (blanks around it
// allowed).  On failure `error` says where and why.
bool parse_json(std::string_view text, JsonValue& value, std::string& error);

#endif  // ZAVEDO_TESTS_JSON_VALUE_H
