// Finding a shader by name: the search-path text, the candidate names and
// the lookups.  Lookups test for presence, through the reader's search cache
// when it has one on; the cache may confirm a text candidate by opening it,
// for the load that follows.
#include "parvex/parvex_internal.h"

namespace {

// Since ':' separates elements too, a drive such as "C:" has to be recognised before an element is
// split.
bool is_separator(char c) { return c == ':' || c == ';'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// The second character is read just when the first is a letter, so an empty text is never read
// past its end.
bool has_drive_prefix(const char* text) { return is_ascii_letter(text[0]) && text[1] == ':'; }

// `fd`, when given, gets what ListingCache::exists_or_open() opened.
bool entry_exists(const std::string& path, ListingCache* listings, int* fd) {
  if (listings == nullptr) return platform_path_exists(path.c_str());
  return fd != nullptr ? listings->exists_or_open(path, *fd) : listings->exists(path);
}

// The bare candidate, taken relative to the current directory.
bool find_bare(const char* name, std::string& found, ListingCache* listings, int* fd = nullptr) {
  if (is_explicit_path(name)) {
    found.assign(name);
  } else {
    found.assign("./").append(name);
  }
  return entry_exists(found, listings, fd);
}

bool exists_in(const std::string& element, const char* name, std::string& found, ListingCache* listings,
               int* fd = nullptr) {
  found.assign(element).append(name);
  return entry_exists(found, listings, fd);
}

}  // namespace

const char* next_path_element(const char* rest, std::string& element) {
  if (rest == nullptr || *rest == '\0') return nullptr;
  if (is_separator(*rest)) ++rest;
  // An empty element (two separators in a row) names no directory: skip it.
  while (*rest != '\0') {
    const char* start = rest;
    // Steps over the drive's colon: "C:/lib;shaders" gives "C:/lib/" and then "shaders/". A
    // one-letter directory followed by ':' is therefore taken as a drive, and "a:b" is one
    // element.
    if (has_drive_prefix(rest)) rest += 2;
    while (*rest != '\0' && !is_separator(*rest)) ++rest;
    const char* end = rest;
    // The rest returned starts after the separator; after the last element it is the empty text,
    // which ends the next call with null.
    if (*rest != '\0') ++rest;
    if (end == start) continue;
    element.assign(start, end);
    if (element.back() != '/' && element.back() != '\\') element.push_back('/');
    return rest;
  }
  return nullptr;
}

bool is_explicit_path(const char* name) {
  // A leading '.' is enough, so "../wood" and ".wood" both count as explicit and get no "./" in
  // front.
  return name[0] == '.' || name[0] == '/' || name[0] == '\\' || has_drive_prefix(name);
}

bool find_in_path(const char* name, const char* search, std::string& found, ListingCache* listings) {
  if (find_bare(name, found, listings)) return true;
  std::string element;
  const char* rest = search;
  while (rest != nullptr && *rest != '\0' && (rest = next_path_element(rest, element)) != nullptr) {
    if (exists_in(element, name, found, listings)) return true;
  }
  return false;
}

SlcFound find_shader_in_path(const char* module_name, const char* text_name, const char* search, std::string& found,
                             ListingCache* listings, int* text_fd) {
  if (find_bare(module_name, found, listings)) return SLC_FOUND_MODULE;
  if (find_bare(text_name, found, listings, text_fd)) return SLC_FOUND_TEXT;
  return find_shader_along(module_name, text_name, search, found, listings, text_fd);
}

SlcFound find_shader_along(const char* module_name, const char* text_name, const char* search, std::string& found,
                           ListingCache* listings, int* text_fd) {
  std::string element;
  const char* rest = search;
  while (rest != nullptr && *rest != '\0' && (rest = next_path_element(rest, element)) != nullptr) {
    if (exists_in(element, module_name, found, listings)) return SLC_FOUND_MODULE;
    if (exists_in(element, text_name, found, listings, text_fd)) return SLC_FOUND_TEXT;
  }
  return SLC_FOUND_NONE;
}

const char* environment_search_path() {
  for (const char* variable : search_path_variables) {
    if (const char* path = platform_getenv(variable)) return path;
  }
  return "";
}

const char* search_path_of(const SearchSetting& setting) {
  for (const SearchSetting::Variable& variable : setting.variables) {
    if (variable.is_set) return variable.value.c_str();
  }
  return "";
}
