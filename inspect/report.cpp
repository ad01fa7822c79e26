#include "inspect/report.h"

#include "inspect/text_format.h"

namespace {

// A display word, or the number itself for a value that has none.
std::string word_or_number(const char* word, int value) {
  return word != nullptr ? std::string(word) : std::to_string(value);
}

bool has_value(const SHADER_ARG& arg) {
  return arg.default_value != nullptr && (arg.arg_type == ARG_TYPE_STRING || slc_type_value_count(arg.arg_type) > 0);
}

const char* default_text(const SHADER_ARG& arg) { return static_cast<const char*>(arg.default_value); }

// ---- Text ------------------------------------------------------------------

void append_text_default(std::string& out, const SHADER_ARG& arg) {
  if (!has_value(arg)) {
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

const char* form_word(SlcFound form) {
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

void append_key(std::string& out, const char* key) {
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
  const std::string text = float_text(value);
  if (text == "inf" || text == "-inf" || text == "nan") {
    append_quoted(out, text);
  } else {
    out += text;
  }
}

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

void append_json_word(std::string& out, const char* key, const char* word, int value) {
  append_key(out, key);
  if (word != nullptr) {
    append_quoted(out, word);
  } else {
    out += std::to_string(value);
  }
}

void append_json_argument(std::string& out, const SHADER_ARG& arg) {
  out += '{';
  append_key(out, "name");
  append_quoted(out, arg.arg_name);
  append_json_word(out, "type", slc_type_name(arg.arg_type), arg.arg_type);
  append_json_word(out, "storage", slc_storage_name(arg.storage), arg.storage);
  append_json_word(out, "detail", slc_detail_name(arg.detail), arg.detail);
  append_key(out, "array_length");
  out += std::to_string(arg.array_length);
  append_key(out, "space");
  append_text_or_null(out, arg.space);
  append_key(out, "has_default");
  out += (arg.flags & ARG_HAS_DEFAULT) != 0 ? "true" : "false";
  append_key(out, "default");
  append_json_default(out, arg);
  out += '}';
}

}  // namespace

std::string text_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown) {
  std::string out = outcome.request + ":\n";
  if (outcome.loaded) {
    const ArgType kind = slc_reader_shader_type(reader);
    out += "  kind: " + word_or_number(slc_type_name(kind), kind) + '\n';
    out += std::string("  name: ") + slc_reader_shader_name(reader) + '\n';
  }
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

std::string json_report(const slc_reader* reader, const LoadOutcome& outcome,
                        const std::vector<const SHADER_ARG*>& shown) {
  std::string out = "{";
  append_key(out, "request");
  append_quoted(out, outcome.request);
  append_key(out, "loaded");
  out += outcome.loaded ? "true" : "false";
  const SlcReason reason = slc_reader_reason(reader);
  append_json_word(out, "reason", slc_reason_name(reason), reason);
  append_key(out, "file");
  append_text_or_null(out, outcome.form != SLC_FOUND_NONE ? outcome.file.c_str() : nullptr);
  append_key(out, "form");
  append_text_or_null(out, form_word(outcome.form));
  if (outcome.loaded) {
    const ArgType kind = slc_reader_shader_type(reader);
    append_json_word(out, "kind", slc_type_name(kind), kind);
    append_key(out, "name");
    append_quoted(out, slc_reader_shader_name(reader));
  } else {
    out += ",\"kind\":null,\"name\":null";
  }
  append_key(out, "argument_count");
  out += std::to_string(outcome.loaded ? slc_reader_arg_count(reader) : 0);
  append_key(out, "arguments");
  out += '[';
  for (const SHADER_ARG* arg : shown) {
    if (out.back() != '[') out += ',';
    append_json_argument(out, *arg);
  }
  out += ']';
  append_key(out, "messages");
  append_quoted(out, outcome.messages);
  out += "}\n";
  return out;
}
