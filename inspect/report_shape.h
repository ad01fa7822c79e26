// The shape of the report of one shader, as `parvex --json` writes it and
// the Python module's Shader.to_dict() gives it: the members in their
// order, the words for the form of the file found, and the text of a
// number.  Both writers go through the members below and write each with a
// switch over its field, so that a member added here is a warning in every
// writer that does not write it yet (python/tests/test_json_agreement.py
// holds the two to the same members and values).
#ifndef PARVEX_INSPECT_REPORT_SHAPE_H
#define PARVEX_INSPECT_REPORT_SHAPE_H

#include <charconv>
#include <cmath>
#include <string>

#include "parvex/parvex.h"

// The members of a shader's report.
enum class ShaderField { request, loaded, reason, file, form, kind, name, argument_count, arguments, messages };

struct ShaderMember {
  ShaderField field;
  const char* key;
};

inline constexpr ShaderMember shader_members[] = {
    {ShaderField::request, "request"},     {ShaderField::loaded, "loaded"},
    {ShaderField::reason, "reason"},       {ShaderField::file, "file"},
    {ShaderField::form, "form"},           {ShaderField::kind, "kind"},
    {ShaderField::name, "name"},           {ShaderField::argument_count, "argument_count"},
    {ShaderField::arguments, "arguments"}, {ShaderField::messages, "messages"},
};

// The members of each argument in a report's "arguments".
enum class ArgumentField { name, type, storage, detail, array_length, space, has_default, default_value };

struct ArgumentMember {
  ArgumentField field;
  const char* key;
};

inline constexpr ArgumentMember argument_members[] = {
    {ArgumentField::name, "name"},
    {ArgumentField::type, "type"},
    {ArgumentField::storage, "storage"},
    {ArgumentField::detail, "detail"},
    {ArgumentField::array_length, "array_length"},
    {ArgumentField::space, "space"},
    {ArgumentField::has_default, "has_default"},
    {ArgumentField::default_value, "default"},
};

// The "form" of what a load found: "module", "text", or null for nothing.
constexpr const char* found_form_word(SlcFound form) {
  switch (form) {
    case SLC_FOUND_MODULE:
      return "module";
    case SLC_FOUND_TEXT:
      return "text";
    case SLC_FOUND_NONE:
      break;
  }
  return nullptr;
}

// The shortest decimal text that reads back as exactly `value` ("0.5",
// "1e-45"), whatever the locale; "inf", "-inf" or "nan" for values that are
// not finite.
inline std::string float_text(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];  // the longest shortest form, "-1.17549435e-38", has 15 characters
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

#endif  // PARVEX_INSPECT_REPORT_SHAPE_H
