// Loads a compiled shader text file: optional version header, kind keyword,
// name, a preamble up to the first declaration, then parameter declarations
// and code sections in any order.  The compiled code is not understood; it is
// skipped token by token up to the next declaration keyword.
#include <cstring>

#include "parvex/parvex_internal.h"

namespace {

// Reader version, the three numbers of SLC_VERSION.
constexpr int reader_major = 2, reader_minor = 5, reader_patch = 0;

// The words that steer a load.  A token is told by its text alone, whatever
// its kind, as a comparison of texts would tell it.
enum class Keyword {
  none,
  param,
  oparam,
  uniform,
  varying,
  initcode,
  local,
  code,
  float_type,
  point_type,
  vector_type,
  normal_type,
  color_type,
  matrix_type,
  string_type,
};

template <std::size_t size>
bool spells(std::string_view text, const char (&word)[size]) {
  return std::memcmp(text.data(), word, size - 1) == 0;  // the length has been compared already
}

// One switch on the length and the first letter instead of a comparison
// with each word in turn.
Keyword keyword_of(std::string_view text) {
  if (text.size() < 4 || text.size() > 8) return Keyword::none;
  switch (text.size() * 256 + static_cast<unsigned char>(text[0])) {
    case 4 * 256 + 'c':
      return spells(text, "code") ? Keyword::code : Keyword::none;
    case 5 * 256 + 'p':
      if (spells(text, "param")) return Keyword::param;
      return spells(text, "point") ? Keyword::point_type : Keyword::none;
    case 5 * 256 + 'l':
      return spells(text, "local") ? Keyword::local : Keyword::none;
    case 5 * 256 + 'f':
      return spells(text, "float") ? Keyword::float_type : Keyword::none;
    case 5 * 256 + 'c':
      return spells(text, "color") ? Keyword::color_type : Keyword::none;
    case 6 * 256 + 'o':
      return spells(text, "oparam") ? Keyword::oparam : Keyword::none;
    case 6 * 256 + 'v':
      return spells(text, "vector") ? Keyword::vector_type : Keyword::none;
    case 6 * 256 + 'n':
      return spells(text, "normal") ? Keyword::normal_type : Keyword::none;
    case 6 * 256 + 'm':
      return spells(text, "matrix") ? Keyword::matrix_type : Keyword::none;
    case 6 * 256 + 's':
      return spells(text, "string") ? Keyword::string_type : Keyword::none;
    case 7 * 256 + 'u':
      return spells(text, "uniform") ? Keyword::uniform : Keyword::none;
    case 7 * 256 + 'v':
      return spells(text, "varying") ? Keyword::varying : Keyword::none;
    case 8 * 256 + 'i':
      return spells(text, "initcode") ? Keyword::initcode : Keyword::none;
    default:
      return Keyword::none;
  }
}

// The current token of a load; its text lies in the tokenizer and is valid
// until the next read.  A read that finds no token leaves the empty text, so
// that a declaration cut short by the end of the file holds no text that was
// never read: missing names and strings are empty, missing numbers 0.
// Only tokens where a keyword may stand are told, once each: the values of a
// declaration never are.
struct Token {
  std::string_view text;
  int kind = SLC_TOKEN_NONE;

  void read() { take(slc_get_token(text)); }
  // The same read where a number is expected; number() is then its value.
  void read_value() { take(slc_get_value_token(text, value_)); }
  // Skips a code section up to the next declaration keyword, which becomes the token.
  void skip_code() {
    kind = slc_skip_to_declaration(text);
    told_ = false;
  }
  Keyword keyword() {
    if (!told_) {
      keyword_ = keyword_of(text);
      told_ = true;
    }
    return keyword_;
  }
  bool is(std::string_view word) const { return text == word; }
  bool is_declaration_keyword() { return keyword() == Keyword::param || keyword() == Keyword::oparam; }
  float number() const { return value_; }

 private:
  void take(int read_kind) {
    kind = read_kind;
    if (kind == SLC_TOKEN_NONE) text = {};
    told_ = false;
  }

  Keyword keyword_ = Keyword::none;
  bool told_ = false;
  float value_ = 0;  // of the token that read_value() read
};

bool at_end() { return slc_state.slc_at_end != 0; }

ArgType type_of(Token& token) {
  switch (token.keyword()) {
    case Keyword::float_type:
      return ARG_TYPE_FLOAT;
    case Keyword::point_type:
      return ARG_TYPE_POINT;
    case Keyword::vector_type:
      return ARG_TYPE_VECTOR;
    case Keyword::normal_type:
      return ARG_TYPE_NORMAL;
    case Keyword::color_type:
      return ARG_TYPE_COLOR;
    case Keyword::matrix_type:
      return ARG_TYPE_MATRIX;
    case Keyword::string_type:
      return ARG_TYPE_STRING;
    default:
      return ARG_TYPE_UNKNOWN;
  }
}

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Scans a decimal integer as "%d" does (leading white space, optional sign,
// digits) and advances `text` past it; false when no digit is there.
bool scan_int(std::string_view& text, int& value) {
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  std::size_t digits = i;
  if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
  if (digits >= text.size() || text[digits] < '0' || text[digits] > '9') return false;
  value = slc_text_to_int(text.substr(i));
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  text.remove_prefix(digits);
  return true;
}

bool skip_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The file's version numbers; a number that does not scan counts as 0.
struct FileVersion {
  int major = 0, minor = 0, patch = 0;

  bool newer_than_reader() const {
    if (major != reader_major) return major > reader_major;
    if (minor != reader_minor) return minor > reader_minor;
    return patch > reader_patch;
  }
};

// Reads the three version tokens after the tag "ZARN": "%d.%d", ".%d" and a
// suffix that is read and ignored.
FileVersion read_version(Token& token) {
  FileVersion version;
  token.read();
  std::string_view major_minor = token.text;
  if (scan_int(major_minor, version.major) && skip_char(major_minor, '.')) scan_int(major_minor, version.minor);
  token.read();
  std::string_view patch = token.text;
  if (skip_char(patch, '.')) scan_int(patch, version.patch);
  token.read();
  return version;
}

// Reads the optional header; false when the file is too new for this reader.
bool read_header(Token& token, const char* path) {
  if (!token.is("version")) return true;
  token.read();
  if (!token.is("ZARN")) {
    // Printed as far as its first NUL byte, as the text of a C string would be.
    std::fprintf(stderr, "Unrecognized compiled shader version \"%.*s\"", static_cast<int>(token.text.size()),
                 token.text.data());
  } else {
    const FileVersion version = read_version(token);
    if (version.newer_than_reader()) {
      std::fprintf(stderr,
                   "Shader \"%s\" was compiled by a more recent ZARN\n"
                   "\tYou can only render this shader with ZARN %d.%d.%d or newer",
                   path, version.major, version.minor, version.patch);
      return false;
    }
  }
  token.read();
  return true;
}

// The token after the first default value decides between one value and
// three; a quoted string after the values names their space.
void read_point_default(Token& token, SHADER_ARG& arg) {
  token.read_value();
  arg.values[0] = token.number();
  token.read_value();
  if (token.kind == SLC_TOKEN_NUMBER) {
    arg.values[1] = token.number();
    token.read_value();
    arg.values[2] = token.number();
  } else {
    slc_unget_token(token.text, token.kind);
    arg.values[1] = arg.values[2] = arg.values[0];
  }
  token.read();
  if (token.kind == SLC_TOKEN_STRING) {
    arg.space = slc_state.texts.copy(token.text);
  } else {
    slc_unget_token(token.text, token.kind);
  }
}

void read_default(Token& token, ArgType type, SHADER_ARG& arg) {
  switch (type) {
    case ARG_TYPE_FLOAT:
      token.read_value();
      arg.values[0] = token.number();
      break;
    case ARG_TYPE_POINT:
    case ARG_TYPE_VECTOR:
    case ARG_TYPE_NORMAL:
    case ARG_TYPE_COLOR:
      read_point_default(token, arg);
      break;
    case ARG_TYPE_MATRIX:
      for (float& value : arg.values) {
        token.read_value();
        value = token.number();
      }
      break;
    case ARG_TYPE_STRING:
      token.read();
      arg.default_value = slc_state.texts.copy(token.text);
      break;
    default:
      return;
  }
  if (type != ARG_TYPE_STRING) arg.default_value = arg.values;
  arg.flags = ARG_HAS_DEFAULT;
}

// An array length stands in brackets directly after the name, no blank between.
void read_array_length(Token& token, SHADER_ARG& arg) {
  if (slc_peek_char() != '[') return;
  slc_get_char();
  token.read();
  arg.array_length = slc_text_to_int(token.text);
  if (slc_peek_char() == ']') slc_get_char();
}

// One declaration from its type word on; `token` holds the type word.
void read_declaration(Token& token, ArgDetail detail) {
  const ArgType type = type_of(token);
  token.read();
  SHADER_ARG& arg = slc_new_arg();
  arg.arg_name = slc_state.texts.copy(token.text);
  arg.storage = ARG_STORAGE_PARAMETER;
  arg.detail = detail;
  read_array_length(token, arg);
  read_default(token, type, arg);
  arg.arg_type = type;
  ++slc_state.arg_count;
}

ArgDetail read_detail(Token& token) {
  if (token.keyword() == Keyword::varying) {
    token.read();
    return ARG_DETAIL_VARYING;
  }
  if (token.keyword() == Keyword::uniform) token.read();
  return ARG_DETAIL_UNIFORM;
}

bool is_code_section(Token& token) {
  return token.keyword() == Keyword::initcode || token.keyword() == Keyword::local || token.keyword() == Keyword::code;
}

// Declarations and code sections up to the end of the file; the keyword that
// ended the preamble counts as read.
void read_body(Token& token) {
  for (;;) {
    token.read();
    if (token.is_declaration_keyword()) token.read();
    if (at_end()) return;
    const ArgDetail detail = read_detail(token);
    if (is_code_section(token)) {
      token.skip_code();
      if (token.kind == SLC_TOKEN_NONE) return;
      continue;
    }
    read_declaration(token, detail);
  }
}

}  // namespace

int slc_load_text(const char* path) {
  ReaderState& s = slc_state;
  s.slc_file = std::fopen(path, "r");
  if (s.slc_file == nullptr) return -1;
  // The tokenizer reads the file in large blocks of its own: no stream buffer.
  std::setvbuf(s.slc_file, nullptr, _IONBF, 0);
  slc_reset_tokenizer();

  Token token;
  token.read();
  if (!read_header(token, path)) return -1;
  ArgType kind;
  if (!slc_kind_of_word(token.text, kind)) return -1;
  s.current_shader_type = kind;
  token.read();
  s.current_shader_name = s.texts.copy(token.text);
  s.arg_count = 0;

  token.read();
  if (at_end()) return 0;
  while (!token.is_declaration_keyword()) {
    token.read();
    if (at_end()) return 0;
  }
  read_body(token);
  return 0;
}
