// Internals of the shader argument reader: the reader object and its parts,
// the two loaders, the lookups and the platform calls.  Nothing outside
// parvex/ (and its tests) includes this header.
//
// Calls run one way: the reader (reader.cpp) calls the lookups and the two
// loaders; the text loader calls the tokenizer and the number conversion; the
// module reader calls the lookups; the lookups call the search cache;
// everything may call the platform files.
#ifndef PARVEX_PARVEX_INTERNAL_H
#define PARVEX_PARVEX_INTERNAL_H

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parvex/listing_cache.h"
#include "parvex/number_text.h"
#include "parvex/parvex.h"
#include "parvex/platform.h"
#include "parvex/tokenizer.h"

// Copies of the held shader's texts.  Every copy stays at its address until
// clear(), which the release calls; the first block is kept for the next
// shader so that loading a shader of ordinary size allocates nothing.
class TextStore {
 public:
  // A copy of `text` with a NUL after it; inline while the current block has
  // room, as it has for almost every text.
  const char* copy(std::string_view text) {
    if (text.size() >= left_) return copy_into_new_block(text);
    char* const place = free_;
    if (!text.empty()) std::memcpy(place, text.data(), text.size());
    place[text.size()] = '\0';
    free_ += text.size() + 1;
    left_ -= text.size() + 1;
    return place;
  }
  void clear();

 private:
  static constexpr std::size_t block_size = 8192;
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t capacity;
  };
  const char* copy_into_new_block(std::string_view text);

  std::vector<Block> blocks_;  // storage, oldest first
  char* free_ = nullptr;       // the first free byte of blocks_.back()
  std::size_t left_ = 0;       // free bytes of blocks_.back(); 0 with no block
};

// The shader a reader holds: filled by a load, emptied by the release.
struct HeldShader {
  // Records 0..arg_count-1 in declaration order, SLC_MAX_ARGS to a block:
  // records never move, and are reused by the next shader.
  std::vector<std::unique_ptr<SHADER_ARG[]>> arg_blocks;
  int arg_count = 0;                 // records in use; 0 when no shader is held
  const char* name = nullptr;        // in `texts`, or null when no shader is held
  const char* found_path = nullptr;  // in `texts`: the file the last load found, or null
  ArgType type = ARG_TYPE_UNKNOWN;   // kind of the last loaded shader; kept by the release
  int found_fd = -1;                 // found_path opened by the search for the load that follows, or -1
  void* module = nullptr;            // loaded shader module, or null
  TextStore texts;                   // names, spaces and string defaults

  SHADER_ARG& arg_at(int index) { return arg_blocks[index / SLC_MAX_ARGS][index % SLC_MAX_ARGS]; }
  const SHADER_ARG& arg_at(int index) const { return arg_blocks[index / SLC_MAX_ARGS][index % SLC_MAX_ARGS]; }
  // The record at position arg_count, zero-filled; the table grows when it
  // is full.  Inline but for the growth: a load takes one for every
  // declaration.
  SHADER_ARG& new_arg() {
    if (arg_count == static_cast<int>(arg_blocks.size()) * SLC_MAX_ARGS) add_arg_block();
    SHADER_ARG& arg = arg_at(arg_count);
    arg = SHADER_ARG{};
    return arg;
  }
  void add_arg_block();  // the growth of new_arg()
};

// The messages of the current load: kept as one text and handed on as each
// is made, to standard error or to the caller's callback.
class MessageLog {
 public:
  void clear() {
    text_.clear();
    in_reserve_ = false;
  }
  void set_callback(slc_message_callback callback, void* user);
  // Formats one message, exactly as the format gives it (no line feed is
  // added), keeps it and delivers it.  Throws std::bad_alloc when the text
  // cannot grow; the message is then neither kept nor delivered.
  PARVEX_PRINTF_FORMAT(2, 3) void report(const char* format, ...);
  // Keeps and delivers "parvex error: out of memory while loading NAME\n"
  // (or the search path's message when `path_lost`), never failing: when
  // the text cannot grow, the message replaces it in a reserve of fixed
  // size, with a name too long for that cut short.
  void report_out_of_memory(const char* name, bool path_lost) noexcept;
  const char* text() const { return in_reserve_ ? reserve_ : text_.c_str(); }

 private:
  void deliver(const char* message, std::size_t length) const;

  // Room for the message with a name as long as the longest path.
  static constexpr std::size_t reserve_size = 4200;

  std::string text_;                         // every message since clear()
  bool to_stderr_ = true;                    // false once a callback (or none) is set
  slc_message_callback callback_ = nullptr;  // receiver when not printing
  void* user_ = nullptr;                     // handed to callback_
  bool in_reserve_ = false;                  // the text is the message in reserve_
  char reserve_[reserve_size];               // the out-of-memory message when text_ could not hold it
};

// The environment variables that hold the search path, in the order they
// are asked: the first that is set is the search path.
inline constexpr const char* search_path_variables[] = {"ZARNSHADERS", "SHADERS"};

// What the look-ups depend on besides the file system and the user search
// path: the current directory and the search-path variables.
struct SearchSetting {
  struct Variable {
    bool is_set = false;
    std::string value;  // empty when not set
    bool operator==(const Variable&) const = default;
  };

  bool directory_known = false;  // the current directory could be examined
  std::uint64_t device = 0;      // its device and inode
  std::uint64_t inode = 0;
  Variable variables[std::size(search_path_variables)];  // as search_path_variables name them

  // The setting as it is now; false when it could not be copied.
  bool take_current();
  bool operator==(const SearchSetting&) const = default;
};

// The environment search path of the published setting, as a reader last
// copied it: a reader copies it again only once the setting was published
// anew.
struct PublishedPath {
  std::string text;           // the search path, ZARNSHADERS else SHADERS else empty
  unsigned long version = 0;  // the publication it was copied from
  bool copied = false;        // false until the first copy
};

// The environment search path that `reader`'s loads take: the published
// setting's or the environment's.  Valid until the next call.
const char* search_path_for(slc_reader& reader);

struct slc_reader {
  HeldShader shader;                     // the held shader
  std::string user_search_path;          // set by slc_reader_set_path(); kept across loads
  bool has_user_search_path = false;     // false until the first slc_reader_set_path()
  bool search_path_lost = false;         // a path could not be set for lack of memory; loads fail until one is
  SlcFound found_kind = SLC_FOUND_NONE;  // what the last find found; its path is shader.found_path
  MessageLog messages;                   // messages of the last load
  SlcReason reason = SLC_REASON_NONE;    // why the last load failed
  int error_number = 0;                  // errno that goes with `reason`, or 0
  std::unique_ptr<Tokenizer> tokenizer;  // made at the first text load and kept; owns the text file
  ListingCache listings;                 // the search cache; off unless slc_reader_set_listing_cache()
  SearchSetting last_setting;            // as slc_reader_search_generation() last saw it
  bool setting_seen = false;             // false until it first looked, or after it could not keep what it saw
  unsigned long search_generation = 0;   // how often the setting was seen to change
  bool uses_published_setting = false;   // loads take the search variables from the published setting
  PublishedPath published_path;          // this reader's copy of the published setting's search path

  // Records why the load fails; gives the failure status -1.
  int fail(SlcReason why, int system_error = 0) {
    reason = why;
    error_number = system_error;
    return -1;
  }
};

// The shader kind named by `word` ("surface", "light", ...); false for any other word.
bool slc_kind_of_word(std::string_view word, ArgType& kind);
// The argument types that a declaration may name, and their type words
// ("float", "point", ...), which are their display words; any other word
// names no type.
inline constexpr int slc_declared_type_count = 7;
extern const ArgType slc_declared_types[slc_declared_type_count];
extern const std::string_view slc_type_words[slc_declared_type_count];

// ---- Loaders --------------------------------------------------------------

// Opens and loads the compiled shader text file at `path`.
int slc_load_text(slc_reader& reader, const char* path);
// Loads a compiled shader text held in memory; `path` names it in messages.
int slc_load_text_memory(slc_reader& reader, const char* data, std::size_t size, const char* path);

// What read_body_part() read.
enum class BodyPart { declaration, code_section, end };
// Reads the next part of a compiled shader's body: a parameter declaration,
// into the next record of `shader`, or the keyword of a code section, whose
// code is left unread; `end` when the input ends before either.  The body
// goes on after a declaration keyword, or after the last declaration.
BodyPart read_body_part(Tokenizer& input, HeldShader& shader);

// What find_dso() did with a module file.
enum class DsoStatus { loaded = 0, refused = -3, not_found = -5 };
// Loads the module file found at `path` into `*module`, without searching
// again; when the dynamic loader refuses it, its text is in `loader_error`.
DsoStatus find_dso(slc_reader& reader, const char* path, void** module, std::string& loader_error);
// Reads the loaded module's exported description into the held shader.
int slc_load_dso(slc_reader& reader, const char* path);
// Loads the module found at `path`, then reads it.
int slc_load_module(slc_reader& reader, const char* path);
// Converts `count` records of a module's `param_info` table, up to the first
// without a name, into argument records; false when none of them ends the
// table.  `count` is -1 where the table's size is not known: the end record
// then ends it.
bool slc_read_module_table(slc_reader& reader, const PARAM_INFO* table, long count);

// ---- Search path ----------------------------------------------------------

// Copies the next non-empty element of search text `rest` into `element`,
// ending it in '/' or '\'.  Returns the rest after it, or null when no element
// is left.
const char* next_path_element(const char* rest, std::string& element);
bool is_explicit_path(const char* name);
// The lookups test each candidate through `listings` when it is given, else
// with platform_path_exists().  With `text_fd` given too, a text candidate
// that the cache confirmed by opening it is found with `*text_fd` its open
// descriptor, which the caller owns; else `*text_fd` is -1.
bool find_in_path(const char* name, const char* search, std::string& found, ListingCache* listings = nullptr);
SlcFound find_shader_in_path(const char* module_name, const char* text_name, const char* search, std::string& found,
                             ListingCache* listings = nullptr, int* text_fd = nullptr);
// Each element of `search` in turn, the module before the text file.
SlcFound find_shader_along(const char* module_name, const char* text_name, const char* search, std::string& found,
                           ListingCache* listings = nullptr, int* text_fd = nullptr);
// The first of search_path_variables that is set, else no directories; read
// afresh at every load.
const char* environment_search_path();
// The same choice in a setting taken earlier.
const char* search_path_of(const SearchSetting& setting);

#endif  // PARVEX_PARVEX_INTERNAL_H
