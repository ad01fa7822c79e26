// Fuzzes the search-path splitting and the candidate lookups with arbitrary
// texts: the input's first line is a shader name, the rest a search-path text.
//
// Checked: every element that next_path_element hands out is non-empty and
// ends in '/' or '\', the rest it returns lies strictly inside what it was
// given, and the elements are those of a plain model of the search-path text;
// is_explicit_path agrees with its definition; find_in_path and
// find_shader_in_path, run in a small private directory tree, give the first
// existing candidate in the defined order, or nothing when none exists, and
// so do they through a search cache that reads every directory of the tree
// (kept across inputs, as the tree never changes).  Both
// texts live in buffers of exactly their size, so a read past the end of
// either is a sanitizer report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_common.h"
#include "parvex/parvex_internal.h"

namespace {

// Files of the private tree, relative to its root, which is the current
// directory while the lookups run.  They give hits for bare names, plain elements, nested elements,
// an element with a drive prefix ("C:/") and one ending in a backslash ("d\").
constexpr const char* tree_files[] = {
    "x.slc",     "x.intelnt.slc", "a/x.slc",          "a/y.intelnt.slc", "a/y.slc",
    "b/c/z.slc", "C:/x.slc",      "C:/w.intelnt.slc", "d\\x.slc",        "e/",
};

void remove_tree();

std::string& tree_root() {
  static std::string root;
  return root;
}

// The lookups test bare names relative to the current directory; libFuzzer's
// own relative paths (corpus, artifacts) must keep theirs.
class InsideTree {
 public:
  InsideTree() : outside_(open(".", O_RDONLY | O_DIRECTORY)) {
    FUZZ_CHECK(outside_ >= 0 && chdir(tree_root().c_str()) == 0);
  }
  ~InsideTree() {
    FUZZ_CHECK(fchdir(outside_) == 0);
    close(outside_);
  }
  InsideTree(const InsideTree&) = delete;
  InsideTree& operator=(const InsideTree&) = delete;

 private:
  int outside_;  // the directory to return to
};

void make_tree() {
  const std::string directory = make_private_directory();
  tree_root() = directory;
  for (const char* file : tree_files) {
    const std::filesystem::path path = std::filesystem::path(directory) / file;
    std::filesystem::create_directories(path.parent_path());
    if (path.has_filename()) std::ofstream{path};
  }
  std::atexit(remove_tree);
}

void remove_tree() {
  std::error_code ignored;
  std::filesystem::remove_all(tree_root(), ignored);
}

// A text in a heap buffer of exactly its length plus the terminator.
std::unique_ptr<char[]> exact_copy(std::string_view text) {
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

bool is_separator(char c) { return c == ':' || c == ';'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// One element as the model reads it: its text and where the rest begins.
struct Element {
  std::string text;
  size_t rest;
};

// The search-path text by its rules: ':' and ';' separate elements; a letter
// and ':' at the start of an element are its drive prefix; an empty element
// names no directory and is skipped; an element that ends in neither '/' nor
// '\' gets a '/'.
std::vector<Element> model_elements(std::string_view search) {
  std::vector<Element> elements;
  size_t i = 0;
  while (i < search.size()) {
    const size_t start = i;
    if (i + 1 < search.size() && is_ascii_letter(search[i]) && search[i + 1] == ':') i += 2;
    while (i < search.size() && !is_separator(search[i])) ++i;
    std::string text(search.substr(start, i - start));
    if (i < search.size()) ++i;
    if (text.empty()) continue;
    if (text.back() != '/' && text.back() != '\\') text.push_back('/');
    elements.push_back({text, i});
  }
  return elements;
}

bool model_is_explicit(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '.' || name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}

// Walks `search` with next_path_element as the lookups do, checking each step.
std::vector<std::string> split_and_check(const char* search) {
  const std::vector<Element> expected = model_elements(search);
  const char* const end = search + std::strlen(search);
  std::vector<std::string> elements;
  std::string element;
  const char* rest = search;
  while (rest != nullptr && *rest != '\0') {
    const char* next = next_path_element(rest, element);
    if (next == nullptr) break;
    FUZZ_CHECK(next > rest && next <= end);
    FUZZ_CHECK(!element.empty() && (element.back() == '/' || element.back() == '\\'));
    FUZZ_CHECK(elements.size() < expected.size());
    FUZZ_CHECK(element == expected[elements.size()].text);
    FUZZ_CHECK(next == search + expected[elements.size()].rest);
    elements.push_back(element);
    rest = next;
  }
  FUZZ_CHECK(elements.size() == expected.size());
  FUZZ_CHECK(next_path_element(nullptr, element) == nullptr);
  FUZZ_CHECK(next_path_element(end, element) == nullptr);
  return elements;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string bare_candidate(const std::string& name) { return model_is_explicit(name) ? name : "./" + name; }

ListingCache* eager_listings() {
  static ListingCache cache;
  if (cache.mode() == SLC_LISTINGS_OFF) cache.set_mode(SLC_LISTINGS_EAGER);
  return &cache;
}

void check_find_in_path(const char* name, const char* search, const std::vector<std::string>& elements,
                        ListingCache* listings) {
  std::vector<std::string> candidates{bare_candidate(name)};
  for (const std::string& element : elements) candidates.push_back(element + name);
  std::string found;
  const bool found_one = find_in_path(name, search, found, listings);
  for (const std::string& candidate : candidates) {
    if (!exists(candidate)) continue;
    FUZZ_CHECK(found_one && found == candidate);
    return;
  }
  FUZZ_CHECK(!found_one);
}

// Within one directory the module comes before the text file; the current
// directory comes before every element.
void check_find_shader_in_path(const std::string& name, const char* search, const std::vector<std::string>& elements,
                               ListingCache* listings) {
  const std::string module_name = name + ".intelnt.slc";
  const std::string text_name = name + ".slc";
  struct Candidate {
    std::string path;
    int kind;
  };
  std::vector<Candidate> candidates{{bare_candidate(module_name), SLC_FOUND_MODULE},
                                    {bare_candidate(text_name), SLC_FOUND_TEXT}};
  for (const std::string& element : elements) {
    candidates.push_back({element + module_name, SLC_FOUND_MODULE});
    candidates.push_back({element + text_name, SLC_FOUND_TEXT});
  }
  std::string found;
  // A text file the search opened to confirm it is the one found, and only then.
  int text_fd = -1;
  const int result = find_shader_in_path(module_name.c_str(), text_name.c_str(), search, found, listings, &text_fd);
  FUZZ_CHECK(text_fd < 0 || (result == SLC_FOUND_TEXT && listings != nullptr));
  if (text_fd >= 0) close(text_fd);
  for (const Candidate& candidate : candidates) {
    if (!exists(candidate.path)) continue;
    FUZZ_CHECK(result == candidate.kind && found == candidate.path);
    return;
  }
  FUZZ_CHECK(result == SLC_FOUND_NONE);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  make_tree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t line_end = std::min(input.find('\n'), input.size());
  const auto name = exact_copy(input.substr(0, line_end));
  const auto search = exact_copy(input.substr(std::min(line_end + 1, input.size())));

  FUZZ_CHECK(is_explicit_path(name.get()) == model_is_explicit(name.get()));
  const std::vector<std::string> elements = split_and_check(search.get());
  const InsideTree inside;
  for (ListingCache* listings : {static_cast<ListingCache*>(nullptr), eager_listings()}) {
    check_find_in_path(name.get(), search.get(), elements, listings);
    check_find_in_path(name.get(), nullptr, {}, listings);
    check_find_shader_in_path(name.get(), search.get(), elements, listings);
  }
  return 0;
}
