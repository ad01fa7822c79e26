/*
 * Turns the outcome of one shader load into a finished string, either indented text or one line of
 * JSON, and prints nothing itself. Both forms take the request, file and messages from the
 * LoadOutcome and ask the reader for the rest, so they must run after the load and before
 * slc_reader_release(), while the records in `shown` still exist. The JSON side walks the member
 * tables of report_shape.h and switches on each field, so key order comes from those tables. The
 * text side fixes its own order.
 */
#include "inspect/report.h"

#include "inspect/report_shape.h"
#include "inspect/text_format.h"

namespace {

// A display word, or the number itself for a value that has none.
std::string word_or_number(const char* word, int value) {
  return word != nullptr ? std::string(word) : std::to_string(value);
}

// Guards the reads of a default: default_text() and the loops over `values` rely on it. A type
// that is not a string and has a value count of 0 has nothing to show, even with a non-null
// pointer.
bool has_value(const SHADER_ARG& arg) {
  return arg.default_value != nullptr && (arg.arg_type == ARG_TYPE_STRING || slc_type_value_count(arg.arg_type) > 0);
}

// Valid only for string arguments, since for numeric types default_value points at the floats in
// `values`.
const char* default_text(const SHADER_ARG& arg) { return static_cast<const char*>(arg.default_value); }

// Milliseconds with three decimals, formed without the locale's decimal sign.
std::string milliseconds_text(std::chrono::nanoseconds time) {
  // Rounds down to whole microseconds: 1234567 ns becomes 1234, printed as 1.234. The time must
  // not be negative, because a minus sign would upset the padding below; load() measures with a
  // steady clock.
  const long long microseconds = std::chrono::duration_cast<std::chrono::microseconds>(time).count();
  std::string fraction = std::to_string(microseconds % 1000);
  // Without the zeros, 5 microseconds would read as 0.5 instead of 0.005.
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(microseconds / 1000) + '.' + fraction;
}

// ---- Text ------------------------------------------------------------------

void append_text_default(std::string& out, const SHADER_ARG& arg) {
  if (!has_value(arg)) {
    // The flag and the value are separate: a record may be marked as having a default while no
    // value can be shown.
    out += (arg.flags & ARG_HAS_DEFAULT) != 0 ? ", default not read" : ", no default";
    return;
  }
  out += ", default";
  if (arg.arg_type == ARG_TYPE_STRING) {
    out += ' ';
    append_quoted(out, default_text(arg));
    return;
  }
  for (int i = 0; i < slc_type_value_count(arg.arg_type); ++i) out += ' ' + float_text(arg.values[i]);
}

void append_text_argument(std::string& out, const SHADER_ARG& arg) {
  out += "    ";
  out += arg.arg_name;
  if (arg.array_length != 0) out += '[' + std::to_string(arg.array_length) + ']';
  out += ": " + word_or_number(slc_storage_name(arg.storage), arg.storage);
  out += ' ' + word_or_number(slc_detail_name(arg.detail), arg.detail);
  out += ' ' + word_or_number(slc_type_name(arg.arg_type), arg.arg_type);
  if (arg.space != nullptr) {
    out += ", space ";
    append_quoted(out, arg.space);
  }
  append_text_default(out, arg);
  out += '\n';
}

// ---- JSON ------------------------------------------------------------------

void append_key(std::string& out, const char* key) {
  // The last character tells whether this is the object's first member, so `out` must already hold
  // the opening brace. A finished value never ends in '{', as strings close with a quote.
  if (out.back() != '{') out += ',';
  append_quoted(out, key);
  out += ':';
}

void append_text_or_null(std::string& out, const char* text) {
  if (text != nullptr) {
    append_quoted(out, text);
  } else {
    out += "null";
  }
}

// JSON has no infinities: the words of float_text() stand in for them, quoted.
void append_json_float(std::string& out, float value) {
  // The match is by exact word; another spelling from float_text() would go out unquoted and break
  // the JSON.
  const std::string text = float_text(value);
  if (text == "inf" || text == "-inf" || text == "nan") {
    append_quoted(out, text);
  } else {
    out += text;
  }
}

// The JSON type follows the argument type: a string is quoted, a single float stands bare as 0.5,
// and other numeric types give an array such as [1,0.5,0].
void append_json_default(std::string& out, const SHADER_ARG& arg) {
  if (!has_value(arg)) {
    out += "null";
  } else if (arg.arg_type == ARG_TYPE_STRING) {
    append_quoted(out, default_text(arg));
  } else if (arg.arg_type == ARG_TYPE_FLOAT) {
    append_json_float(out, arg.values[0]);
  } else {
    out += '[';
    for (int i = 0; i < slc_type_value_count(arg.arg_type); ++i) {
      if (i > 0) out += ',';
      append_json_float(out, arg.values[i]);
    }
    out += ']';
  }
}

void append_json_word(std::string& out, const char* word, int value) {
  if (word != nullptr) {
    append_quoted(out, word);
  } else {
    out += std::to_string(value);
  }
}

// Each field must append exactly one value, since its key is already written; a new ArgumentField
// needs a case here.
void append_json_member(std::string& out, const SHADER_ARG& arg, ArgumentField field) {
  switch (field) {
    case ArgumentField::name:
      append_quoted(out, arg.arg_name);
      break;
    case ArgumentField::type:
      append_json_word(out, slc_type_name(arg.arg_type), arg.arg_type);
      break;
    case ArgumentField::storage:
      append_json_word(out, slc_storage_name(arg.storage), arg.storage);
      break;
    case ArgumentField::detail:
      append_json_word(out, slc_detail_name(arg.detail), arg.detail);
      break;
    case ArgumentField::array_length:
      out += std::to_string(arg.array_length);
      break;
    case ArgumentField::space:
      append_text_or_null(out, arg.space);
      break;
    case ArgumentField::has_default:
      // Taken from the flag alone, so it can be true while default_value is null.
      out += (arg.flags & ARG_HAS_DEFAULT) != 0 ? "true" : "false";
      break;
    case ArgumentField::default_value:
      append_json_default(out, arg);
      break;
  }
}

void append_json_argument(std::string& out, const SHADER_ARG& arg) {
  out += '{';
  for (const ArgumentMember& member : argument_members) {
    append_key(out, member.key);
    append_json_member(out, arg, member.field);
  }
  out += '}';
}

void append_json_member(std::string& out, const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown, ShaderField field) {
  switch (field) {
    case ShaderField::request:
      append_quoted(out, outcome.request);
      break;
    case ShaderField::loaded:
      out += outcome.loaded ? "true" : "false";
      break;
    case ShaderField::reason:
      append_json_word(out, slc_reason_name(slc_reader_reason(reader)), slc_reader_reason(reader));
      break;
    case ShaderField::file:
      append_text_or_null(out, outcome.form != SLC_FOUND_NONE ? outcome.file.c_str() : nullptr);
      break;
    case ShaderField::form:
      append_text_or_null(out, found_form_word(outcome.form));
      break;
    case ShaderField::kind:
      // A refused load leaves the reader's type as it was before, so asking then could report a
      // kind that is not this file's.
      if (outcome.loaded) {
        append_json_word(out, slc_type_name(slc_reader_shader_type(reader)), slc_reader_shader_type(reader));
      } else {
        out += "null";
      }
      break;
    case ShaderField::name:
      append_text_or_null(out, outcome.loaded ? slc_reader_shader_name(reader) : nullptr);
      break;
    case ShaderField::argument_count:
      // Counts everything the shader has, not what is shown: with one --param on a shader of ten
      // arguments this is 10 while the array holds one.
      out += std::to_string(outcome.loaded ? slc_reader_arg_count(reader) : 0);
      break;
    case ShaderField::arguments:
      out += '[';
      for (const SHADER_ARG* arg : shown) {
        if (out.back() != '[') out += ',';
        append_json_argument(out, *arg);
      }
      out += ']';
      break;
    case ShaderField::messages:
      append_quoted(out, outcome.messages);
      break;
  }
}

std::string text_report_body(const slc_reader* reader, const LoadOutcome& outcome,
                             const std::vector<const SHADER_ARG*>& shown) {
  std::string out = outcome.request + ":\n";
  if (outcome.loaded) {
    const ArgType kind = slc_reader_shader_type(reader);
    out += "  kind: " + word_or_number(slc_type_name(kind), kind) + '\n';
    // A loaded shader has a non-null name, which this concatenation requires.
    out += std::string("  name: ") + slc_reader_shader_name(reader) + '\n';
  }
  // A file that was found but refused still gets its file and form lines, ahead of the failure
  // reason.
  if (outcome.form != SLC_FOUND_NONE) {
    out += "  file: " + outcome.file + '\n';
    out += outcome.form == SLC_FOUND_MODULE ? "  form: shader module\n" : "  form: text file\n";
  }
  if (!outcome.loaded) {
    const SlcReason reason = slc_reader_reason(reader);
    out += "  load failed: " + word_or_number(slc_reason_name(reason), reason) + '\n';
    return out;
  }
  out += "  arguments: " + std::to_string(slc_reader_arg_count(reader)) + '\n';
  for (const SHADER_ARG* arg : shown) append_text_argument(out, *arg);
  return out;
}

}  // namespace

std::string text_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown) {
  std::string out = text_report_body(reader, outcome, shown);
  if (outcome.load_time) out += "  load time: " + milliseconds_text(*outcome.load_time) + " ms\n";
  return out;
}

std::string json_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown) {
  std::string out = "{";
  for (const ShaderMember& member : shader_members) {
    append_key(out, member.key);
    append_json_member(out, reader, outcome, shown, member.field);
  }
  // The load time is the command's own, outside the shape it shares.
  if (outcome.load_time) {
    // Written as a bare number; the member is absent, not null, when the load was not timed.
    append_key(out, "load_time_ms");
    out += milliseconds_text(*outcome.load_time);
  }
  out += "}\n";
  return out;
}
