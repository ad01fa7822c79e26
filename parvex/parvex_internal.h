// Internals of the shader argument reader: its module-level state, the
// tokenizer, the two loaders, the search path and the platform calls.
// Nothing outside parvex/ (and its tests) includes this header.
#ifndef PARVEX_PARVEX_INTERNAL_H
#define PARVEX_PARVEX_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parvex/parvex.h"

// Copies of the held shader's texts.  Every copy stays at its address until
// clear(), which the release calls; the first block is kept for the next
// shader so that loading a shader of ordinary size allocates nothing.
class TextStore {
 public:
  const char* copy(std::string_view text);
  void clear();

 private:
  static constexpr std::size_t block_size = 8192;
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t capacity;
  };
  std::vector<Block> blocks_;   // storage, oldest first
  std::size_t block_used_ = 0;  // bytes taken in blocks_.back()
};

// The reader's whole module-level state: one instance for the process.
struct ReaderState {
  // Shader-held state, emptied by slc_release_shader().
  // Records 0..arg_count-1 in declaration order, SLC_MAX_ARGS to a block:
  // records never move, and are reused by the next shader.
  std::vector<std::unique_ptr<SHADER_ARG[]>> arg_blocks;
  SHADER_ARG& arg_at(int index) { return arg_blocks[index / SLC_MAX_ARGS][index % SLC_MAX_ARGS]; }
  int arg_count = 0;                               // records in use; 0 when no shader is held
  const char* current_shader_name = nullptr;       // in `texts`, or null when no shader is held
  const char* found_path = nullptr;                // in `texts`: the file the last load found, or null
  ArgType current_shader_type = ARG_TYPE_UNKNOWN;  // kind of the last loaded shader
  std::FILE* slc_file = nullptr;                   // open compiled shader text file, or null
  void* shader_module = nullptr;                   // loaded shader module, or null
  TextStore texts;                                 // names, spaces and string defaults of the held shader

  // Tokenizer state: serves the one open text file, reset by slc_reset_tokenizer().
  unsigned char slc_lookahead = 0;                        // next unread character (stale once slc_at_end is set)
  int slc_at_end = 0;                                     // 1 once the last character has been consumed
  std::string slc_pushback_text;                          // pushed-back token; empty means the slot is empty
  std::string slc_token_text;                             // text of the last token not delivered in place
  int slc_pushback_kind = 0;                              // kind of the pushed-back token
  static constexpr std::size_t slc_block_size = 1 << 16;  // bytes read at once: large reads for long code sections
  unsigned char slc_input[slc_block_size + 1];    // block of slc_file read ahead, and a carriage return after it
  const unsigned char* slc_input_next = nullptr;  // next unread byte of slc_input
  const unsigned char* slc_input_end = nullptr;   // end of the bytes read into slc_input

  // Search state, kept across loads.
  std::string user_search_path;       // set by slc_set_path()
  bool has_user_search_path = false;  // false until the first slc_set_path()
  std::string dynlib_error;           // the dynamic loader's text for the last refused module
};

extern ReaderState slc_state;

// The shader kind named by `word` ("surface", "light", ...); false for any other word.
bool slc_kind_of_word(std::string_view word, ArgType& kind);

// The record at position arg_count, zero-filled; the table grows when it is full.
SHADER_ARG& slc_new_arg();

// ---- Tokenizer ------------------------------------------------------------

enum {
  SLC_TOKEN_NONE = -1,    // end of input
  SLC_TOKEN_WORD = 65,    // identifier
  SLC_TOKEN_NUMBER = 49,  // number, unconverted
  SLC_TOKEN_STRING = 34,  // text between double quotes
};

// Starts tokenizing the open text file `slc_state.slc_file` from its first character.
void slc_reset_tokenizer();
// Forgets the bytes read ahead of the tokenizer; the release calls it when it
// closes the file.
void slc_drop_input();
int slc_peek_char();
int slc_get_char();
int slc_skip_space();
void slc_scan_word(std::string& text);
// Delivers the next token's kind and points `text` at its text, which stays
// valid until the next call into the tokenizer; `text` is left alone when the
// kind is SLC_TOKEN_NONE.
int slc_get_token(std::string_view& text);
// The same as slc_get_token(), faster where a number is the likely token, as
// among the values of a declaration; also gives slc_text_to_float(text) in
// `value`, for a number token converted while it is scanned.
int slc_get_value_token(std::string_view& text, float& value);
// Pushes one token back; an empty text cannot be pushed back and is lost.
void slc_unget_token(std::string_view text, int kind);
// Reads tokens as slc_get_token() does, but keeps no text, up to the first
// whose text is "param" or "oparam": gives its kind, with `text` pointing at
// its text as slc_get_token() does.
// SLC_TOKEN_NONE when the input ends first, at a token that sets slc_at_end
// or at a read that finds none.  Skips code sections.
int slc_skip_to_declaration(std::string_view& text);

// ---- Loaders --------------------------------------------------------------

int slc_load_text(const char* path);
// Loads the module file at `path` along search text `search` (null means ".")
// into `*module`: 0 loaded, -5 file not found, -3 refused by the loader.
int find_dso(const char* path, const char* search, void** module);
int slc_load_dso(const char* path);

// Locale-independent decimal conversions of a token's leading number; a text
// that does not begin with one gives 0.
float slc_text_to_float(std::string_view text);
int slc_text_to_int(std::string_view text);
// The exact short path of slc_text_to_float(): the number whose `digits`
// decimal digits, read as one integer, are `integer`, times ten to `power`.
// False, with `result` unset, when the short path does not apply (no digit,
// more than 15, or a power beyond +-22); the full conversion then decides.
// Inline: the tokenizer converts every default value with it.
//
// When the digits, read as one integer, are below 2^53 (at most 15 of them)
// and the power of ten is within +-22, the integer and the power are exact
// doubles and one multiplication or division rounds their product once, to
// the same double as the full conversion.  Below 10^37 it always fits a float.
inline bool slc_decimal_to_float(std::uint64_t integer, int digits, long power, bool negative, float& result) {
  // 10^22 is the largest power of ten whose digits fit the 53-bit significand.
  static constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (digits == 0 || digits > 15 || power < -22 || power > 22) return false;
  const double exact = static_cast<double>(integer);
  const double value = power >= 0 ? exact * exact_powers_of_ten[power] : exact / exact_powers_of_ten[-power];
  result = static_cast<float>(negative ? -value : value);
  return true;
}

// ---- Search path ----------------------------------------------------------

enum {
  SLC_FOUND_NONE = 0,
  SLC_FOUND_MODULE = 1,
  SLC_FOUND_TEXT = 2,
};

// Copies the next non-empty element of search text `rest` into `element`,
// ending it in '/' or '\'.  Returns the rest after it, or null when no element
// is left.
const char* next_path_element(const char* rest, std::string& element);
bool is_explicit_path(const char* name);
int find_in_path(const char* name, const char* search, std::string& found);
int find_shader_in_path(const char* module_name, const char* text_name, const char* search, std::string& found);

// ---- Platform -------------------------------------------------------------

bool platform_path_exists(const char* path);
// The value of environment variable `name`, or null when it is not set.
const char* platform_getenv(const char* name);
// Loads a dynamic library; on failure gives null and fills `error` with the
// loader's description.
void* platform_load_library(const char* path, std::string& error);
void* platform_find_symbol(void* library, const char* name);
void platform_unload_library(void* library);

#endif  // PARVEX_PARVEX_INTERNAL_H
