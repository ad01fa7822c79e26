// Loads a compiled shader text file: optional version header, kind keyword,
// name, a preamble up to the first declaration, then parameter declarations
// (declaration_reader.cpp) and code sections in any order.  The compiled code
// is not understood; it is skipped token by token up to the next declaration
// keyword.
#include <cstdint>
#include <memory>
#include <utility>

#include "parvex/parvex_internal.h"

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
FileVersion read_version(Tokenizer& input) {
  FileVersion version;
  std::string_view major_minor = input.get_token().text;
  if (scan_int(major_minor, version.major) && skip_char(major_minor, '.')) scan_int(major_minor, version.minor);
  std::string_view patch = input.get_token().text;
  if (skip_char(patch, '.')) scan_int(patch, version.patch);
  input.get_token();
  return version;
}

// Reads the optional header that begins with `token`, and then the token
// after it; false when the file is too new for this reader.
bool read_header(Tokenizer& input, slc_scan::Token& token, const char* path, MessageLog& messages) {
  if (token.text != "version") return true;
  token = input.get_token();
  if (token.text != "ZARN") {
    // Printed as far as its first NUL byte, as the text of a C string would be.
    messages.report("Unrecognized compiled shader version \"%.*s\"", static_cast<int>(token.text.size()),
                    token.text.data());
  } else {
    const FileVersion version = read_version(input);
    if (version.newer_than_reader()) {
      messages.report(
          "Shader \"%s\" was compiled by a more recent ZARN\n"
          "\tYou can only render this shader with ZARN %d.%d.%d or newer",
          path, version.major, version.minor, version.patch);
      return false;
    }
  }
  token = input.get_token();
  return true;
}

// Declarations and code sections up to the end of the file; the keyword that
// ended the preamble counts as read.
void read_body(Tokenizer& input, HeldShader& shader) {
  for (;;) {
    switch (read_body_part(input, shader)) {
      case BodyPart::declaration:
        break;
      case BodyPart::code_section:
        if (!input.skip_to_declaration()) return;
        break;
      case BodyPart::end:
        return;
    }
  }
}

// Header, kind, name, preamble and body.
int read_shader(slc_reader& reader, Tokenizer& input, const char* path) {
  HeldShader& shader = reader.shader;
  slc_scan::Token token = input.get_token();
  if (!read_header(input, token, path, reader.messages)) return reader.fail(SLC_REASON_NEWER_VERSION);
  ArgType kind;
  if (!slc_kind_of_word(token.text, kind)) return reader.fail(SLC_REASON_NO_KIND);
  shader.type = kind;
  shader.name = shader.texts.copy(input.get_token().text);
  shader.arg_count = 0;

  do {
    token = input.get_token();
    if (input.at_end()) return 0;
  } while (!is_declaration_keyword(token.text));
  read_body(input, shader);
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

// The tokenizer is made before the file is opened, so that the descriptor
// has its owner from the moment it is open.
int slc_load_text(slc_reader& reader, const char* path) {
  Tokenizer& input = tokenizer_of(reader);
  int error = 0;
  std::uint64_t size = 0;
  // The search may have opened the file already, in confirming it.
  int fd = std::exchange(reader.shader.found_fd, -1);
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
  input.reset(fd, size);
  return read_shader_text(reader, input, path);
}

int slc_load_text_memory(slc_reader& reader, const char* data, std::size_t size, const char* path) {
  Tokenizer& input = tokenizer_of(reader);
  input.reset(data, size);
  const int status = read_shader_text(reader, input, path);
  input.close();  // the caller's data is not kept
  return status;
}
