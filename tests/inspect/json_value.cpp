/*
 * Turns text into a JsonValue tree by recursive descent, in one pass and without separate tokens.
 * parse_json builds a Parser over the text and calls document, which hands over to parse_value;
 * that picks a routine from the next character, and arrays and objects call it again for their
 * contents. The routines share one position in the text and one error record. Each returns false
 * on failure, and its callers pass that straight up, so parsing stops at the first problem.
 */
#include "json_value.h"

namespace {

// Serves one parse: position and error are not reset, so a second text needs a new Parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The end check after the trailing blanks is what rejects a second value: "1 2" parses 1, then
  // fails at offset 2.
  bool document(JsonValue& value) {
    skip_blanks();
    if (!parse_value(value)) return false;
    skip_blanks();
    return at_end() || fail("text after the value");
  }

  std::string error() const { return error_ + " at offset " + std::to_string(error_offset_); }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Gives '\0' at the end, which matches no character the grammar expects, so callers can look
  // ahead without a bounds check.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  unsigned char byte() const { return static_cast<unsigned char>(peek()); }

  // Keeps the first message and offset, so the innermost cause survives when callers fail again on
  // the way out. Returning false lets callers write "return fail(...)".
  bool fail(const std::string& why) {
    if (error_.empty()) {
      error_ = why;
      error_offset_ = pos_;
    }
    return false;
  }

  void skip_blanks() {
    while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
  }

  bool expect_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return fail("expected " + std::string(word));
    pos_ += word.size();
    return true;
  }

  // Expects blanks to be skipped already and a fresh value, since strings, items and members are
  // appended to what it holds.
  bool parse_value(JsonValue& value) {
    switch (peek()) {
      case '{':
        return parse_object(value);
      case '[':
        return parse_array(value);
      case '"':
        value.kind = JsonValue::Kind::string;
        return parse_string(value.text);
      case 't':
        value.kind = JsonValue::Kind::boolean;
        value.boolean = true;
        return expect_word("true");
      case 'f':
        value.kind = JsonValue::Kind::boolean;
        value.boolean = false;
        return expect_word("false");
      case 'n':
        value.kind = JsonValue::Kind::null;
        return expect_word("null");
      default:
        return parse_number(value);
    }
  }

  bool parse_object(JsonValue& value) {
    value.kind = JsonValue::Kind::object;
    ++pos_;
    skip_blanks();
    if (peek() == '}') return ++pos_, true;
    for (;;) {
      skip_blanks();
      std::string key;
      // Checked after the comma too, so a trailing comma as in {"a":1,} is an error.
      if (peek() != '"') return fail("expected a member name");
      if (!parse_string(key)) return false;
      skip_blanks();
      if (peek() != ':') return fail("expected ':'");
      ++pos_;
      skip_blanks();
      JsonValue member;
      if (!parse_value(member)) return false;
      // Members keep their text order and duplicates are not merged.
      value.members.emplace_back(std::move(key), std::move(member));
      skip_blanks();
      if (peek() == '}') return ++pos_, true;
      if (peek() != ',') return fail("expected ',' or '}'");
      ++pos_;
    }
  }

  bool parse_array(JsonValue& value) {
    value.kind = JsonValue::Kind::array;
    ++pos_;
    skip_blanks();
    if (peek() == ']') return ++pos_, true;
    for (;;) {
      skip_blanks();
      JsonValue item;
      if (!parse_value(item)) return false;
      value.items.push_back(std::move(item));
      skip_blanks();
      if (peek() == ']') return ++pos_, true;
      if (peek() != ',') return fail("expected ',' or ']'");
      ++pos_;
    }
  }

  bool digits() {
    const std::size_t start = pos_;
    while (peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > start || fail("expected a digit");
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool parse_number(JsonValue& value) {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    // A leading zero stands alone: for "01" the number ends after 0, and the caller then fails on
    // the 1.
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return fail("expected a value");
    }
    // Steps over the point before asking for digits, so "1." fails.
    if (peek() == '.' && (++pos_, !digits())) return false;
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return false;
    }
    value.kind = JsonValue::Kind::number;
    // The number stays as written, so "-0" and "1.50" keep their exact spelling and no conversion
    // can round them.
    value.text = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  bool hex4(unsigned& code) {
    code = 0;
    for (int i = 0; i < 4; ++i, ++pos_) {
      const char c = peek();
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return fail("bad \\u escape");
      code = code * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }

  // Example: U+00E9 is below 0x800 and gives 0xC3 0xA9.
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool parse_unicode_escape(std::string& out) {
    unsigned code;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned low;
      if (!expect_word("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
  }

  bool parse_escape(std::string& out) {
    ++pos_;
    const char c = peek();
    ++pos_;
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return parse_unicode_escape(out);
      default:
        // Steps back so that the error offset names the character after the backslash, and the
        // position stays within the text when the input ends there.
        --pos_;
        return fail("bad escape");
    }
  }

  // One well-formed UTF-8 sequence of two to four bytes.
  bool parse_utf8(std::string& out) {
    const unsigned char lead = byte();
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would exceed U+10FFFF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // The length check comes before any continuation byte is read, so a sequence cut off by the
    // end of the text fails here.
    if (length == 0 || pos_ + length > text_.size()) return fail("not UTF-8");
    const unsigned char second = static_cast<unsigned char>(text_[pos_ + 1]);
    // The second byte's range depends on the lead: 0xE0 and 0xF0 raise the minimum to exclude
    // overlong forms, 0xED lowers the maximum to exclude surrogates, and 0xF4 lowers it to stop at
    // U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return fail("not UTF-8");
    for (std::size_t i = 2; i < length; ++i) {
      if ((static_cast<unsigned char>(text_[pos_ + i]) & 0xC0) != 0x80) return fail("not UTF-8");
    }
    out.append(text_.substr(pos_, length));
    pos_ += length;
    return true;
  }

  bool parse_string(std::string& out) {
    ++pos_;
    for (;;) {
      // Tested apart from the character, because peek gives '\0' both at the end and for a real
      // zero byte.
      if (at_end()) return fail("unterminated string");
      const unsigned char c = byte();
      if (c == '"') return ++pos_, true;
      if (c < 0x20) return fail("raw control character in a string");
      if (c == '\\') {
        if (!parse_escape(out)) return false;
      } else if (c >= 0x80) {
        if (!parse_utf8(out)) return false;
      } else {
        out += static_cast<char>(c);
        ++pos_;
      }
    }
  }

  // A view, not a copy: the caller's text must outlive the parser.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  std::size_t error_offset_ = 0;
};

}  // namespace

// The first match wins when a name is repeated. The pointer refers into members and is valid only
// while that vector is unchanged.
const JsonValue* JsonValue::find(const std::string& key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// On failure the value may hold the part parsed so far; on success error is left untouched.
bool parse_json(std::string_view text, JsonValue& value, std::string& error) {
  Parser parser(text);
  if (parser.document(value)) return true;
  error = parser.error();
  return false;
}
