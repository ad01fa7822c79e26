// Reads the parts of a compiled shader's body, one at a time: a parameter
// declaration into the next argument record, or the keyword of a code
// section.  Every token is scanned in place in the tokenizer's block and
// goes straight into the record; a token that the block does not hold whole
// is scanned again after a refill, and since no part of a declaration is
// kept in the block, the declaration simply reads on.  A token that a
// declaration looks at and does not take stays in the block and is the next
// token read: that is a push-back, and it reaches the next declaration.
#include "parvex/parvex_internal.h"

namespace {

using slc_scan::spells;
using slc_scan::Token;

constexpr std::string_view detail_words[] = {"varying", "uniform"};

bool is_code_keyword(std::string_view text) {
  return spells(text, "initcode") || spells(text, "local") || spells(text, "code");
}

// A default value: the number at the start of the token's text, 0 for none.
// The scan has converted almost every number token already.
float value_of(const Token& token) { return token.has_value ? token.value : slc_text_to_float(token.text); }

// One value, or three when the token after the first is a number token;
// then a quoted string names their space.
void read_point_default(Tokenizer& input, SHADER_ARG& arg, TextStore& texts) {
  arg.values[0] = value_of(input.get_token());
  Token next = input.peek_token();
  if (next.kind == SLC_TOKEN_NUMBER) {
    input.take(next);
    arg.values[1] = value_of(next);
    arg.values[2] = value_of(input.get_token());
    next = input.peek_token();
  } else {
    arg.values[1] = arg.values[2] = arg.values[0];
    // The token is pushed back, but an empty string cannot be: it is lost,
    // and the token after it is the one tested for the space.
    if (next.kind == SLC_TOKEN_STRING && next.text.empty()) {
      input.take(next);
      next = input.peek_token();
    }
  }
  if (next.kind != SLC_TOKEN_STRING) return;  // pushed back
  input.take(next);
  arg.space = texts.copy(next.text);
}

// The default value that the type word calls for.
void read_default(Tokenizer& input, ArgType type, SHADER_ARG& arg, TextStore& texts) {
  switch (type) {
    case ARG_TYPE_FLOAT:
      arg.values[0] = value_of(input.get_token());
      break;
    case ARG_TYPE_POINT:
    case ARG_TYPE_VECTOR:
    case ARG_TYPE_NORMAL:
    case ARG_TYPE_COLOR:
      read_point_default(input, arg, texts);
      break;
    case ARG_TYPE_MATRIX:
      for (float& value : arg.values) value = value_of(input.get_token());
      break;
    case ARG_TYPE_STRING:
      arg.default_value = texts.copy(input.get_token().text);
      break;
    default:
      return;
  }
  if (type != ARG_TYPE_STRING) arg.default_value = arg.values;
  arg.flags = ARG_HAS_DEFAULT;
}

// An array length stands in brackets directly after the name, no blank
// between; the token in them is read as any token.
void read_array_length(Tokenizer& input, SHADER_ARG& arg) {
  if (!input.take_char('[')) return;
  arg.array_length = slc_text_to_int(input.get_token().text);
  input.take_char(']');
}

}  // namespace

// The keyword, the detail word and the type word are each taken when the
// next token is one; the end of the input counts after the keyword and the
// token after it.
BodyPart read_body_part(Tokenizer& input, HeldShader& shader) {
  input.take_word_of(declaration_keywords, 2);
  const int detail = input.take_word_of(detail_words, 2);
  if (detail >= 0 && input.at_end()) return BodyPart::end;
  const int typed = input.take_word_of(slc_type_words, slc_declared_type_count);
  if (typed < 0) {
    const Token token = input.get_token();
    if (detail < 0 && input.at_end()) return BodyPart::end;
    if (is_code_keyword(token.text)) return BodyPart::code_section;
  } else if (detail < 0 && input.at_end()) {
    return BodyPart::end;
  }

  const ArgType type = typed >= 0 ? slc_declared_types[typed] : ARG_TYPE_UNKNOWN;
  SHADER_ARG& arg = shader.new_arg();
  arg.arg_name = shader.texts.copy(input.get_token().text);
  arg.storage = ARG_STORAGE_PARAMETER;
  arg.detail = detail == 0 ? ARG_DETAIL_VARYING : ARG_DETAIL_UNIFORM;
  read_array_length(input, arg);
  read_default(input, type, arg, shader.texts);
  arg.arg_type = type;
  ++shader.arg_count;
  return BodyPart::declaration;
}
