// Finding a shader by name: the search-path text, the candidate names, the
// lookups, and the dispatch of slc_load_shader() to the two loaders.
#include "parvex/parvex_internal.h"

namespace {

bool is_separator(char c) { return c == ':' || c == ';'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool has_drive_prefix(const char* text) { return is_ascii_letter(text[0]) && text[1] == ':'; }

// The bare candidate, taken relative to the current directory.
bool find_bare(const char* name, std::string& found) {
  if (is_explicit_path(name)) {
    found.assign(name);
  } else {
    found.assign("./").append(name);
  }
  return platform_path_exists(found.c_str());
}

bool exists_in(const std::string& element, const char* name, std::string& found) {
  found.assign(element).append(name);
  return platform_path_exists(found.c_str());
}

// Each element of `search` in turn, the module before the text file.
int find_along(const char* module_name, const char* text_name, const char* search, std::string& found) {
  std::string element;
  const char* rest = search;
  while (rest != nullptr && *rest != '\0' && (rest = next_path_element(rest, element)) != nullptr) {
    if (exists_in(element, module_name, found)) return SLC_FOUND_MODULE;
    if (exists_in(element, text_name, found)) return SLC_FOUND_TEXT;
  }
  return SLC_FOUND_NONE;
}

// ZARNSHADERS, else SHADERS, else no directories; read afresh at every load.
const char* environment_search_path() {
  const char* path = platform_getenv("ZARNSHADERS");
  if (path == nullptr) path = platform_getenv("SHADERS");
  return path != nullptr ? path : "";
}

int load_module(const std::string& found) {
  if (find_dso(found.c_str(), "", &slc_state.shader_module) >= 0) return slc_load_dso(found.c_str());
  std::fprintf(stderr, "Found DSO %s, but couln't dlopen: %s\n", found.c_str(), slc_state.dynlib_error.c_str());
  return -1;
}

}  // namespace

const char* next_path_element(const char* rest, std::string& element) {
  if (rest == nullptr || *rest == '\0') return nullptr;
  if (is_separator(*rest)) ++rest;
  // An empty element (two separators in a row) names no directory: skip it.
  while (*rest != '\0') {
    const char* start = rest;
    if (has_drive_prefix(rest)) rest += 2;
    while (*rest != '\0' && !is_separator(*rest)) ++rest;
    const char* end = rest;
    if (*rest != '\0') ++rest;
    if (end == start) continue;
    element.assign(start, end);
    if (element.back() != '/' && element.back() != '\\') element.push_back('/');
    return rest;
  }
  return nullptr;
}

bool is_explicit_path(const char* name) {
  return name[0] == '.' || name[0] == '/' || name[0] == '\\' || has_drive_prefix(name);
}

int find_in_path(const char* name, const char* search, std::string& found) {
  if (find_bare(name, found)) return 1;
  std::string element;
  const char* rest = search;
  while (rest != nullptr && *rest != '\0' && (rest = next_path_element(rest, element)) != nullptr) {
    if (exists_in(element, name, found)) return 1;
  }
  return 0;
}

int find_shader_in_path(const char* module_name, const char* text_name, const char* search, std::string& found) {
  if (find_bare(module_name, found)) return SLC_FOUND_MODULE;
  if (find_bare(text_name, found)) return SLC_FOUND_TEXT;
  return find_along(module_name, text_name, search, found);
}

void slc_set_path(const char* path) {
  if (path == nullptr) return;
  ReaderState& s = slc_state;
  if (path[0] == '&') {
    s.user_search_path.append(path + 1);
  } else {
    s.user_search_path.assign(path);
  }
  s.has_user_search_path = true;
}

const char* slc_get_path(void) { return slc_state.has_user_search_path ? slc_state.user_search_path.c_str() : nullptr; }

int slc_load_shader(const char* name) {
  if (name == nullptr) return -1;
  const char* environment_path = environment_search_path();
  const std::string module_name = std::string(name) + "." + slc_arch_name() + ".slc";
  const std::string text_name = std::string(name) + ".slc";
  const char* user_path = slc_get_path();

  std::string found;
  int where = find_shader_in_path(module_name.c_str(), text_name.c_str(), user_path, found);
  // The bare candidates were just tested; only the environment's directories remain.
  if (where == SLC_FOUND_NONE) where = find_along(module_name.c_str(), text_name.c_str(), environment_path, found);
  if (where != SLC_FOUND_NONE) slc_state.found_path = slc_state.texts.copy(found);
  switch (where) {
    case SLC_FOUND_MODULE:
      return load_module(found);
    case SLC_FOUND_TEXT:
      return slc_load_text(found.c_str());
    default:
      return -1;
  }
}
