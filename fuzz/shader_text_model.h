// A plain model of the compiled shader text format, for the text loader's
// fuzz target: the bytes of a file go in, the shader that the reader must
// load comes out.  It is written from the format's rules alone (tokens,
// header, kind, name, preamble, declarations, code sections) and works on the
// file's bytes in memory, so that it shares nothing with the reader but the
// rules.
//
// Where the rules leave a choice to the reader, the model takes the reader's
// documented one: a read that finds no token gives the empty text (and so the
// number 0); tokens are never cut short; a version number that does not scan
// counts as 0.  Integers beyond the range of int have no defined value: the
// model marks them, and the caller does not compare them.
#ifndef FUZZ_SHADER_TEXT_MODEL_H
#define FUZZ_SHADER_TEXT_MODEL_H

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shader_text_model {

constexpr int token_none = -1, token_word = 65, token_number = 49, token_string = 34;

// Argument types and kinds, numbered as the reader's queries number them.
enum : int {
  type_unknown = 0,
  type_point = 1,
  type_color = 2,
  type_float = 3,
  type_string = 4,
  type_vector = 11,
  type_normal = 12,
  type_matrix = 13,
  detail_varying = 1,
  detail_uniform = 2,
};

struct Argument {
  std::string name;
  int type = type_unknown;
  int detail = detail_uniform;
  std::optional<int> array_length;  // none: the bracketed number does not fit an int
  bool has_space = false;
  std::string space;
  bool has_default = false;
  std::string text_default;  // string arguments
  float values[16] = {};
};

struct Shader {
  int status = -1;  // 0 loaded, -1 refused
  int kind = 0;
  std::string name;
  std::vector<Argument> arguments;
};

inline bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool is_c_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal number at the start of `text` (sign, digits, fraction,
// exponent), as a double rounded to single precision; 0 when there is none.
inline float number(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0f;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      i = j;
      while (i < text.size() && is_digit(text[i])) ++i;
    }
  }
  const double value = std::strtod(std::string(text.substr(0, i)).c_str(), nullptr);
  // Round to nearest single; beyond FLT_MAX plus half a unit is infinite.
  if (std::fabs(value) >= 0x1.ffffffp127) return value < 0 ? -HUGE_VALF : HUGE_VALF;
  if (std::fabs(value) > FLT_MAX) return value < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(value);
}

// An optional sign and digits at the start of a text.
struct Integer {
  bool found = false;  // there were digits
  bool fits = false;   // their value fits an int
  bool negative = false;
  long long value = 0;  // the value, when it fits
  size_t end = 0;       // where the digits end
};

inline Integer integer(std::string_view text, bool skip_space) {
  Integer result;
  size_t i = 0;
  if (skip_space) {
    while (i < text.size() && is_c_space(static_cast<unsigned char>(text[i]))) ++i;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
  if (i >= text.size() || !is_digit(text[i])) return result;
  result.found = result.fits = true;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    result.value = result.value * 10 + (text[i] - '0');
    if (result.value > static_cast<long long>(INT_MAX) + 1) result.fits = false, result.value = 0;
  }
  if (result.negative) result.value = -result.value;
  if (result.value > INT_MAX) result.fits = false;
  result.end = i;
  return result;
}

// A version number as "%d" scans it; one that does not scan counts as 0, and
// one too large for an int saturates.
inline long long version_number(std::string_view text) {
  const Integer n = integer(text, true);
  if (!n.found) return 0;
  if (!n.fits) return n.negative ? INT_MIN : INT_MAX;
  return n.value;
}

struct Version {
  long long major = 0, minor = 0, patch = 0;
};

// Texts are compared by hand: libFuzzer hooks memcmp to learn words from the
// code under test, and the model's own comparisons would only feed it noise.
inline bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Reads one file after another.  Its buffers are kept from one file to the
// next, so that once they have grown a fuzz run allocates nothing here.
class Loader {
 public:
  // The shader that the reader must load from `bytes`; valid until the next
  // call.
  const Shader& load(std::string_view bytes) {
    start(bytes);
    read_shader(shader_);
    return shader_;
  }

 private:
  void start(std::string_view bytes) {
    // Text mode: a carriage return directly before a line feed is dropped.
    text_.clear();
    for (size_t from = 0; from < bytes.size();) {
      const size_t pair = std::min(bytes.find("\r\n", from), bytes.size());
      text_.append(bytes.substr(from, pair - from));
      from = pair + 1;
    }
    position_ = 0;
    token_ = pushed_text_ = {};
    kind_ = token_none;
    pushed_kind_ = 0;
    shader_.status = -1;
    shader_.kind = 0;
    shader_.name.clear();
    shader_.arguments.clear();
  }

  void read_shader(Shader& shader) {
    read();
    if (is("version")) {
      read();
      if (!is("ZARN")) {
        read();
      } else {
        if (newer_than_reader(read_version())) return;
        read();
      }
    }
    if (!kind_of(token_, shader.kind)) return;
    shader.status = 0;
    read();
    shader.name = token_;
    read();
    if (at_end()) return;
    while (!is_declaration_keyword()) {
      read();
      if (at_end()) return;
    }
    read_body(shader);
  }

  // ---- tokens
  bool at_end() const { return position_ >= text_.size(); }
  // The next character; after the end, the last one stays in view.
  int peek() const {
    if (!at_end()) return static_cast<unsigned char>(text_[position_]);
    return text_.empty() ? 0 : static_cast<unsigned char>(text_.back());
  }
  int get() {
    const int c = peek();
    if (!at_end()) ++position_;
    return c;
  }
  bool lookahead_is(int c) const { return !at_end() && peek() == c; }
  // Consumes the characters that `in_class` accepts.
  template <typename InClass>
  void skip_while(InClass in_class) {
    while (!at_end() && in_class(static_cast<unsigned char>(text_[position_]))) ++position_;
  }

  // The token's text is the span of text_ that it consumed.
  void read() {
    if (!pushed_text_.empty()) {
      token_ = pushed_text_;
      kind_ = pushed_kind_;
      pushed_text_ = {};
      return;
    }
    token_ = {};
    kind_ = token_none;
    skip_while(is_blank);
    if (at_end()) return;
    size_t start = position_;
    const int c = peek();
    if (is_letter(c) || c == '_') {
      skip_while([](int d) { return is_letter(d) || is_digit(d) || d == '_'; });
      kind_ = token_word;
    } else if (is_digit(c) || c == '-' || c == '.') {
      if (c == '-') get();
      skip_while(is_digit);
      if (lookahead_is('.')) {
        get();
        skip_while(is_digit);
      }
      if (lookahead_is('e') || lookahead_is('E')) {
        get();
        if (lookahead_is('-') || lookahead_is('+')) get();
        skip_while(is_digit);
      }
      kind_ = token_number;
    } else if (c == '"') {
      get();
      start = position_;
      skip_while([](int d) { return d != '"' && d != '\n' && d != '\r'; });
      token_ = std::string_view(text_.data() + start, position_ - start);
      if (!at_end()) get();
      kind_ = token_string;
      return;
    } else {
      get();
      kind_ = c;
    }
    token_ = std::string_view(text_.data() + start, position_ - start);
  }

  // An empty text cannot be pushed back: it is lost.
  void push_back() {
    pushed_text_ = token_;
    pushed_kind_ = kind_;
  }

  bool is(std::string_view word) const { return same(token_, word); }
  bool is_declaration_keyword() const { return is("param") || is("oparam"); }

  // ---- header and kind
  // The three tokens after the tag: "%d.%d", ".%d" and a suffix that is
  // never compared.
  Version read_version() {
    Version version;
    read();
    const std::string_view major_minor = token_;
    const Integer major = integer(major_minor, true);
    version.major = version_number(major_minor);
    if (major.found && major.end < major_minor.size() && major_minor[major.end] == '.') {
      version.minor = version_number(major_minor.substr(major.end + 1));
    }
    read();
    if (!token_.empty() && token_[0] == '.') version.patch = version_number(std::string_view(token_).substr(1));
    read();
    return version;
  }

  static bool newer_than_reader(const Version& v) {
    if (v.major != 2) return v.major > 2;
    if (v.minor != 5) return v.minor > 5;
    return v.patch > 0;
  }

  static bool kind_of(std::string_view word, int& kind) {
    static const std::pair<std::string_view, int> kinds[] = {
        {"surface", 5}, {"light", 6}, {"volume", 8}, {"displacement", 7}, {"transformation", 9}, {"imager", 10}};
    for (const auto& [text, value] : kinds) {
      if (same(word, text)) {
        kind = value;
        return true;
      }
    }
    return false;
  }

  // ---- body
  void read_body(Shader& shader) {
    for (;;) {
      read();
      if (is_declaration_keyword()) read();
      if (at_end()) return;
      int detail = detail_uniform;
      if (is("varying")) {
        detail = detail_varying;
        read();
      } else if (is("uniform")) {
        read();
      }
      if (is("initcode") || is("local") || is("code")) {
        do {
          read();
        } while (!is_declaration_keyword() && !at_end());
        if (!is_declaration_keyword()) return;
        continue;
      }
      read_declaration(detail, shader.arguments.emplace_back());
    }
  }

  static int type_of(std::string_view word) {
    static const std::pair<std::string_view, int> types[] = {
        {"float", type_float}, {"point", type_point},   {"vector", type_vector}, {"normal", type_normal},
        {"color", type_color}, {"matrix", type_matrix}, {"string", type_string}};
    for (const auto& [text, value] : types) {
      if (same(word, text)) return value;
    }
    return type_unknown;
  }

  // Reads the declaration whose type word is the token into `arg`, a fresh
  // record.
  void read_declaration(int detail, Argument& arg) {
    arg.type = type_of(token_);
    arg.detail = detail;
    read();
    arg.name = token_;
    arg.array_length = 0;
    if (peek() == '[') {
      get();
      read();
      const Integer length = integer(token_, false);
      if (!length.found) {
        arg.array_length = 0;
      } else if (length.fits) {
        arg.array_length = static_cast<int>(length.value);
      } else {
        arg.array_length = std::nullopt;
      }
      if (peek() == ']') get();
    }
    switch (arg.type) {
      case type_float:
        read();
        arg.values[0] = number(token_);
        break;
      case type_point:
      case type_vector:
      case type_normal:
      case type_color:
        read_point(arg);
        break;
      case type_matrix:
        for (float& value : arg.values) {
          read();
          value = number(token_);
        }
        break;
      case type_string:
        read();
        arg.text_default = token_;
        break;
      default:
        return;
    }
    arg.has_default = true;
  }

  void read_point(Argument& arg) {
    read();
    arg.values[0] = number(token_);
    read();
    if (kind_ == token_number) {
      arg.values[1] = number(token_);
      read();
      arg.values[2] = number(token_);
    } else {
      push_back();
      arg.values[1] = arg.values[2] = arg.values[0];
    }
    read();
    if (kind_ == token_string) {
      arg.has_space = true;
      arg.space = token_;
    } else {
      push_back();
    }
  }

  std::string text_;        // the file as text mode reads it
  size_t position_ = 0;     // characters consumed
  std::string_view token_;  // the last token read, in text_
  int kind_ = token_none;
  std::string_view pushed_text_;  // the push-back slot; empty when unused
  int pushed_kind_ = 0;
  Shader shader_;  // the last file's
};

}  // namespace shader_text_model

#endif  // FUZZ_SHADER_TEXT_MODEL_H
