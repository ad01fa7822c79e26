// Loads a compiled shader text file: optional version header, kind keyword,
// name, a preamble up to the first declaration, then parameter declarations
// and code sections in any order.  The compiled code is not understood; it is
// skipped token by token up to the next declaration keyword.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "parvex/parvex_internal.h"
#include "parvex/token_scan.h"

namespace {

// Number `index` (0, 1, 2) of the reader's version SLC_VERSION, "M.m.p" and
// a suffix.
constexpr int version_number(int index) {
  const char* p = SLC_VERSION;
  for (int skipped = 0; skipped < index; ++p) skipped += *p == '.';
  int value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
  return value;
}
constexpr int reader_major = version_number(0), reader_minor = version_number(1), reader_patch = version_number(2);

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
  explicit Token(Tokenizer& tokenizer) : input(tokenizer) {}

  Tokenizer& input;
  std::string_view text;
  int kind = SLC_TOKEN_NONE;

  void read() { take(input.get_token(text)); }
  // The same read where a number is expected; number() is then its value.
  void read_value() { take(input.get_value_token(text, value_)); }
  // Pushes the token back, to be read again.
  void unread() { input.unget_token(text, kind); }
  // Skips a code section up to the next declaration keyword, which becomes the token.
  void skip_code() {
    kind = input.skip_to_declaration(text);
    told_ = false;
  }
  bool at_end() const { return input.at_end(); }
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

// The argument type that a type word names; unknown for any other word.
ArgType type_of(Keyword keyword) {
  switch (keyword) {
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
bool read_header(Token& token, const char* path, MessageLog& messages) {
  if (!token.is("version")) return true;
  token.read();
  if (!token.is("ZARN")) {
    // Printed as far as its first NUL byte, as the text of a C string would be.
    messages.report("Unrecognized compiled shader version \"%.*s\"", static_cast<int>(token.text.size()),
                    token.text.data());
  } else {
    const FileVersion version = read_version(token);
    if (version.newer_than_reader()) {
      messages.report(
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
void read_point_default(Token& token, SHADER_ARG& arg, TextStore& texts) {
  token.read_value();
  arg.values[0] = token.number();
  token.read_value();
  if (token.kind == SLC_TOKEN_NUMBER) {
    arg.values[1] = token.number();
    token.read_value();
    arg.values[2] = token.number();
  } else {
    token.unread();
    arg.values[1] = arg.values[2] = arg.values[0];
  }
  token.read();
  if (token.kind == SLC_TOKEN_STRING) {
    arg.space = texts.copy(token.text);
  } else {
    token.unread();
  }
}

void read_default(Token& token, ArgType type, SHADER_ARG& arg, TextStore& texts) {
  switch (type) {
    case ARG_TYPE_FLOAT:
      token.read_value();
      arg.values[0] = token.number();
      break;
    case ARG_TYPE_POINT:
    case ARG_TYPE_VECTOR:
    case ARG_TYPE_NORMAL:
    case ARG_TYPE_COLOR:
      read_point_default(token, arg, texts);
      break;
    case ARG_TYPE_MATRIX:
      for (float& value : arg.values) {
        token.read_value();
        value = token.number();
      }
      break;
    case ARG_TYPE_STRING:
      token.read();
      arg.default_value = texts.copy(token.text);
      break;
    default:
      return;
  }
  if (type != ARG_TYPE_STRING) arg.default_value = arg.values;
  arg.flags = ARG_HAS_DEFAULT;
}

// An array length stands in brackets directly after the name, no blank between.
void read_array_length(Token& token, SHADER_ARG& arg) {
  if (token.input.peek_char() != '[') return;
  token.input.get_char();
  token.read();
  arg.array_length = slc_text_to_int(token.text);
  if (token.input.peek_char() == ']') token.input.get_char();
}

// One declaration from its type word on; `token` holds the type word.
void read_declaration(Token& token, ArgDetail detail, HeldShader& shader) {
  const ArgType type = type_of(token.keyword());
  token.read();
  SHADER_ARG& arg = shader.new_arg();
  arg.arg_name = shader.texts.copy(token.text);
  arg.storage = ARG_STORAGE_PARAMETER;
  arg.detail = detail;
  read_array_length(token, arg);
  read_default(token, type, arg, shader.texts);
  arg.arg_type = type;
  ++shader.arg_count;
}

// A declaration that lies wholly in the tokenizer's block, read ahead in
// place and taken in one pass, as the general path below would read it: one
// loop over the tokens, each scanned once, with the declaration's part that
// it stands for as the loop's state.  Anything that needs more than the
// block's bytes falls back to the general path: a token pushed back, a code
// section or a type word of no type, a name that is no identifier, a value
// that is no number or one that the short conversion refuses, a string
// default that is no quoted string, an empty string after a point-like
// default's one value (which push-back would lose), or the block's end
// within two bytes of a token where more input follows.  Falling back reads
// nothing.
class BlockDeclaration {
 public:
  // Reads the declaration at the tokenizer's unread bytes; false, with
  // nothing read, when it needs the general path.  One object serves a
  // whole load: each read starts afresh.
  bool read(Tokenizer& input, HeldShader& shader) {
    start(input.unread());
    if (p_ == end_) return false;
    take_common_head();
    if (part_ == Part::name) take_identifier_name();
    for (;;) {
      if (part_ == Part::values && type_ != ARG_TYPE_STRING && take_numbers()) return keep(input, shader);
      const slc_scan::Token token = slc_scan::scan(p_, end_);
      if (!slc_scan::is_whole(token, end_, is_last_) && !ends_point_default(token)) return false;
      switch (take(token)) {
        case Taken::more:
          continue;
        case Taken::refused:
          return false;
        case Taken::all:
          return keep(input, shader);
      }
    }
  }

 private:
  enum class Part { head, name, array_length, values, second_value, space };
  enum class Taken { more, refused, all };

  void start(Tokenizer::Unread unread) {
    p_ = unread.first;
    end_ = unread.end;
    is_last_ = unread.is_last;
    part_ = Part::head;
    keyword_seen_ = detail_seen_ = has_space_ = false;
    detail_ = ARG_DETAIL_UNIFORM;
    type_ = ARG_TYPE_UNKNOWN;
    array_length_ = value_count_ = 0;
  }

  // The end of the input where a point-like default may take one more
  // token: the default is complete, as the general path finds it.
  bool ends_point_default(const slc_scan::Token& token) const {
    return token.kind == SLC_TOKEN_NONE && is_last_ && (part_ == Part::second_value || part_ == Part::space);
  }

  // Takes `token` as the next part of the declaration.  A token that decides
  // between two readings of a point-like default and is not taken stays
  // unread, as the general path pushes it back.
  Taken take(const slc_scan::Token& token) {
    switch (part_) {
      case Part::head:
        return take_head(token);
      case Part::name:
        if (token.kind != SLC_TOKEN_WORD) return Taken::refused;
        name_ = token.text;
        consume(token);
        take_name_end();
        return Taken::more;
      case Part::array_length:
        array_length_ = slc_text_to_int(token.text);
        consume(token);
        if (*p_ == ']') ++p_;
        part_ = Part::values;
        return Taken::more;
      case Part::values:
        return take_value(token);
      case Part::second_value:
        if (token.kind == SLC_TOKEN_NUMBER) return take_value(token);
        // Pushed back, an empty string would be lost and the token after it
        // read as the space.
        if (token.kind == SLC_TOKEN_STRING && token.text.empty()) return Taken::refused;
        values_[1] = values_[2] = values_[0];
        value_count_ = 3;
        return take_space(token);
      case Part::space:
        return take_space(token);
    }
    return Taken::refused;
  }

  // The head as it is almost always written, each word followed by a space:
  // matched as texts of a few bytes instead of scanned word by word and told
  // by keyword_of().  Any other head, and a head too near the block's end,
  // is left to take_head(), which reads every head, these ones included.
  void take_common_head() {
    const unsigned char* p = slc_scan::skip_blanks(p_);
    bool keyword_seen = false;
    if (has_room(p) && (starts(p, "param ") || starts(p, "oparam "))) {
      p = slc_scan::skip_blanks(p + (*p == 'o' ? 7 : 6));
      keyword_seen = true;
    }
    bool detail_seen = false;
    ArgDetail detail = ARG_DETAIL_UNIFORM;
    if (has_room(p) && (starts(p, "uniform ") || starts(p, "varying "))) {
      detail = *p == 'v' ? ARG_DETAIL_VARYING : ARG_DETAIL_UNIFORM;
      p = slc_scan::skip_blanks(p + 8);
      detail_seen = true;
    }
    if (!has_room(p)) return;
    int length = 0;
    const ArgType type = common_type_word(p, length);
    if (type == ARG_TYPE_UNKNOWN) return;
    p_ = p + length;
    keyword_seen_ = keyword_seen;
    detail_seen_ = detail_seen;
    detail_ = detail;
    type_ = type;
    part_ = Part::name;
  }

  // The name when it is an identifier that is whole in the block, scanned
  // as one: take() reads every name, these ones included.
  void take_identifier_name() {
    using slc_scan::is_in;
    const unsigned char* const first = slc_scan::skip_blanks(p_);
    if (!is_in(*first, slc_scan::LETTER | slc_scan::UNDERSCORE)) return;
    const unsigned char* const last = slc_scan::word_end(first);
    if (end_ - last < 2) return;
    name_ = std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first));
    p_ = last;
    take_name_end();
  }

  // After the name: an array length in brackets directly after it, or the
  // default's values.
  void take_name_end() {
    part_ = *p_ == '[' ? Part::array_length : Part::values;
    p_ += part_ == Part::array_length ? 1 : 0;
  }

  // Room at `p` for the longest word of a common head, its space and the two
  // bytes after it that tell a token whole.
  bool has_room(const unsigned char* p) const { return end_ - p >= 10; }

  template <std::size_t size>
  static bool starts(const unsigned char* p, const char (&word)[size]) {
    return std::memcmp(p, word, size - 1) == 0;
  }

  // The type word and its space at `p`, and their length; unknown for
  // anything else.
  static ArgType common_type_word(const unsigned char* p, int& length) {
    length = 6;
    switch (*p) {
      case 'f':
        return starts(p, "float ") ? ARG_TYPE_FLOAT : ARG_TYPE_UNKNOWN;
      case 'p':
        return starts(p, "point ") ? ARG_TYPE_POINT : ARG_TYPE_UNKNOWN;
      case 'c':
        return starts(p, "color ") ? ARG_TYPE_COLOR : ARG_TYPE_UNKNOWN;
    }
    length = 7;
    switch (*p) {
      case 'v':
        return starts(p, "vector ") ? ARG_TYPE_VECTOR : ARG_TYPE_UNKNOWN;
      case 'n':
        return starts(p, "normal ") ? ARG_TYPE_NORMAL : ARG_TYPE_UNKNOWN;
      case 'm':
        return starts(p, "matrix ") ? ARG_TYPE_MATRIX : ARG_TYPE_UNKNOWN;
      case 's':
        return starts(p, "string ") ? ARG_TYPE_STRING : ARG_TYPE_UNKNOWN;
      default:
        return ARG_TYPE_UNKNOWN;
    }
  }

  // The optional keyword and detail word, then the type word.
  Taken take_head(const slc_scan::Token& token) {
    const Keyword keyword = keyword_of(token.text);
    consume(token);
    if ((keyword == Keyword::param || keyword == Keyword::oparam) && !keyword_seen_ && !detail_seen_) {
      keyword_seen_ = true;
      return Taken::more;
    }
    if ((keyword == Keyword::varying || keyword == Keyword::uniform) && !detail_seen_) {
      detail_seen_ = true;
      detail_ = keyword == Keyword::varying ? ARG_DETAIL_VARYING : ARG_DETAIL_UNIFORM;
      return Taken::more;
    }
    type_ = type_of(keyword);
    part_ = Part::name;
    return type_ != ARG_TYPE_UNKNOWN ? Taken::more : Taken::refused;
  }

  // The default's numbers, each scanned as a number at once while the next
  // token is a whole number that the short conversion takes: the general
  // scan and take()'s bookkeeping cost more than most numbers.  True when
  // they complete the default; otherwise take() goes on from the part
  // reached, with the token that stopped them unread.
  bool take_numbers() {
    while (part_ == Part::values || part_ == Part::second_value) {
      const unsigned char* p = slc_scan::skip_blanks(p_);
      if (!slc_scan::is_in(*p, slc_scan::NUMBER_START)) return false;
      SentinelCursor in{p};
      DecimalParts parts;
      scan_decimal(in, parts, false);
      float value;
      if (end_ - in.p < 2 || !short_value(parts, value)) return false;
      p_ = in.p;
      values_[value_count_] = value;
      ++value_count_;
      if (type_ == ARG_TYPE_FLOAT || value_count_ == 16) return true;
      if (type_ != ARG_TYPE_MATRIX) set_point_part();
    }
    return false;
  }

  // What follows a point-like default's value: the token that decides
  // between one value and three, a further value, or the space.
  void set_point_part() {
    part_ = value_count_ == 1 ? Part::second_value : value_count_ == 3 ? Part::space : Part::values;
  }

  Taken take_value(const slc_scan::Token& token) {
    if (type_ == ARG_TYPE_STRING) {
      if (token.kind != SLC_TOKEN_STRING) return Taken::refused;
      text_ = token.text;
      consume(token);
      return Taken::all;
    }
    if (token.kind != SLC_TOKEN_NUMBER || !token.has_value) return Taken::refused;
    values_[value_count_] = token.value;
    ++value_count_;
    consume(token);
    switch (type_) {
      case ARG_TYPE_FLOAT:
        return Taken::all;
      case ARG_TYPE_MATRIX:
        return value_count_ == 16 ? Taken::all : Taken::more;
      default:
        set_point_part();
        return Taken::more;
    }
  }

  Taken take_space(const slc_scan::Token& token) {
    if (token.kind != SLC_TOKEN_STRING) return Taken::all;
    text_ = token.text;
    has_space_ = true;
    consume(token);
    return Taken::all;
  }

  void consume(const slc_scan::Token& token) { p_ = token.next; }

  // Keeps the declaration read and consumes its bytes; true.
  bool keep(Tokenizer& input, HeldShader& shader) const {
    keep(shader);
    input.consume_to(p_);
    return true;
  }

  // The default's values into `values`, in copies of a size known at
  // compile time for the usual counts: a library call to copy a few floats
  // costs more than the copy.
  void copy_values(float* values) const {
    switch (value_count_) {
      case 1:
        values[0] = values_[0];
        break;
      case 3:
        std::memcpy(values, values_, 3 * sizeof values_[0]);
        break;
      case 16:
        std::memcpy(values, values_, 16 * sizeof values_[0]);
        break;
      default:
        std::copy_n(values_, value_count_, values);
    }
  }

  // The record, filled as read_declaration() fills it.
  void keep(HeldShader& shader) const {
    SHADER_ARG& arg = shader.new_arg();
    arg.arg_name = shader.texts.copy(name_);
    arg.storage = ARG_STORAGE_PARAMETER;
    arg.detail = detail_;
    arg.array_length = array_length_;
    copy_values(arg.values);
    if (type_ == ARG_TYPE_STRING) {
      arg.default_value = shader.texts.copy(text_);
    } else {
      arg.default_value = arg.values;
      if (has_space_) arg.space = shader.texts.copy(text_);
    }
    arg.flags = ARG_HAS_DEFAULT;
    arg.arg_type = type_;
    ++shader.arg_count;
  }

  const unsigned char* p_ = nullptr;       // where the next token is looked for
  const unsigned char* end_ = nullptr;     // end of the bytes in the block
  bool is_last_ = false;                   // whether they are the last of the input
  Part part_ = Part::head;                 // what the next token stands for
  bool keyword_seen_ = false;              // "param" or "oparam" taken
  bool detail_seen_ = false;               // "varying" or "uniform" taken
  ArgDetail detail_ = ARG_DETAIL_UNIFORM;  // the detail word's, or uniform
  ArgType type_ = ARG_TYPE_UNKNOWN;        // the type word's
  std::string_view name_;                  // in the block
  int array_length_ = 0;                   // the bracketed number, or 0
  float values_[16];                       // the default's values read so far
  int value_count_ = 0;                    // how many of values_ are read
  std::string_view text_;                  // the string default, or the space, in the block
  bool has_space_ = false;                 // whether a point-like default names a space
};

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
void read_body(Token& token, HeldShader& shader) {
  BlockDeclaration in_block;
  for (;;) {
    if (in_block.read(token.input, shader)) continue;
    token.read();
    if (token.is_declaration_keyword()) token.read();
    if (token.at_end()) return;
    const ArgDetail detail = read_detail(token);
    if (is_code_section(token)) {
      token.skip_code();
      if (token.kind == SLC_TOKEN_NONE) return;
      continue;
    }
    read_declaration(token, detail, shader);
  }
}

// Header, kind, name, preamble and body.
int read_shader(slc_reader& reader, Tokenizer& input, const char* path) {
  HeldShader& shader = reader.shader;
  Token token(input);
  token.read();
  if (!read_header(token, path, reader.messages)) return reader.fail(SLC_REASON_NEWER_VERSION);
  ArgType kind;
  if (!slc_kind_of_word(token.text, kind)) return reader.fail(SLC_REASON_NO_KIND);
  shader.type = kind;
  token.read();
  shader.name = shader.texts.copy(token.text);
  shader.arg_count = 0;

  token.read();
  if (token.at_end()) return 0;
  while (!token.is_declaration_keyword()) {
    token.read();
    if (token.at_end()) return 0;
  }
  read_body(token, shader);
  return 0;
}

// The load proper, on a tokenizer that has been reset on the input; a
// failed read anywhere fails the load, whatever was read before it.
int read_shader_text(slc_reader& reader, Tokenizer& input, const char* path) {
  const int status = read_shader(reader, input, path);
  if (input.read_error() == 0) return status;
  reader.messages.report("parvex error: cannot read %s: %s\n", path, platform_error_text(input.read_error()).c_str());
  return reader.fail(SLC_REASON_READ_FAILED, input.read_error());
}

Tokenizer& tokenizer_of(slc_reader& reader) {
  if (reader.tokenizer == nullptr) reader.tokenizer = std::make_unique<Tokenizer>();
  return *reader.tokenizer;
}

}  // namespace

int slc_load_text(slc_reader& reader, const char* path) {
  int error = 0;
  std::uint64_t size = 0;
  // The search may have opened the file already, in confirming it.
  int& fd = reader.shader.text_fd;
  fd = std::exchange(reader.shader.found_fd, -1);
  const OpenResult opened =
      fd >= 0 ? platform_keep_regular_file(fd, size, error) : platform_open_regular_file(path, fd, size, error);
  switch (opened) {
    case OpenResult::failed:
      reader.messages.report("parvex error: cannot open %s: %s\n", path, platform_error_text(error).c_str());
      return reader.fail(SLC_REASON_OPEN_FAILED, error);
    case OpenResult::not_regular_file:
      reader.messages.report("parvex error: %s is not a regular file\n", path);
      return reader.fail(SLC_REASON_NOT_REGULAR_FILE);
    case OpenResult::opened:
      break;
  }
  Tokenizer& input = tokenizer_of(reader);
  input.reset(reader.shader.text_fd, size);
  return read_shader_text(reader, input, path);
}

int slc_load_text_memory(slc_reader& reader, const char* data, std::size_t size, const char* path) {
  Tokenizer& input = tokenizer_of(reader);
  input.reset(data, size);
  const int status = read_shader_text(reader, input, path);
  input.drop_input();  // the caller's data is not kept
  return status;
}
