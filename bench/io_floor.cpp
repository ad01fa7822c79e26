// The I/O floor of a zavedo run: the work that no implementation can avoid,
// done as cheaply as the system allows.  For the same command line and search
// path it makes the same existence tests as zavedo, reads every found file
// once with read(2) in large blocks and passes over its bytes once, and writes
// as many bytes to the four dialog-script files and to standard output as
// zavedo did (the counts are given on the command line).
//
//   io_floor [--listing] ATMOSPHERE,DISPLACE,LIGHT,SHADER,STDOUT name.slc ...
//
// With --listing it reads each directory of the search once instead, at its
// first look-up, with getdents64, and tests for existence only the
// candidates that the listing holds: the floor of a search through listings.
//
// The counts are the sizes of RMatmosphere.ds, RMdisplace.ds, RMlight.ds,
// RMshader.ds and of the standard output of a zavedo run on the same
// arguments.  It is a benchmark baseline, not a shader reader: it parses
// nothing.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Read and write block: few system calls next to the bytes moved, and small
// enough to stay in the cache while it is passed over (a 256 KiB block made
// the pass three times slower here).  The reader reads blocks of this size too.
constexpr std::size_t block_size = 1 << 16;

const char* const output_names[] = {"RMatmosphere.ds", "RMdisplace.ds", "RMlight.ds", "RMshader.ds"};

bool exists_by_test(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The names of each directory read so far, by its path ('/' included, "" for
// the current one); a directory that could not be read is searched by tests.
struct Listing {
  bool readable = false;
  std::unordered_set<std::string> names;
};
std::unordered_map<std::string, Listing> listings;
bool use_listings = false;

Listing read_listing(const std::string& directory) {
  Listing listing;
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    listing.readable = errno == ENOENT || errno == ENOTDIR;
    return listing;
  }
  std::vector<char> batch(1 << 15);
  for (long got; (got = getdents64(fd, batch.data(), batch.size())) > 0;) {
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(batch.data() + offset);
      listing.names.emplace(entry->d_name);
      offset += entry->d_reclen;
    }
  }
  close(fd);
  listing.readable = true;
  return listing;
}

bool exists(const std::string& path) {
  if (!use_listings) return exists_by_test(path);
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string directory = path.substr(0, name_start);
  auto known = listings.find(directory);
  if (known == listings.end()) known = listings.emplace(directory, read_listing(directory)).first;
  if (!known->second.readable) return exists_by_test(path);
  return known->second.names.count(path.substr(name_start)) != 0 && exists_by_test(path);
}

bool ends_with_slc(const char* argument) {
  const std::size_t length = std::strlen(argument);
  return length >= 4 && std::strcmp(argument + length - 4, ".slc") == 0;
}

bool is_explicit(const std::string& name) {
  const char c = name.empty() ? '\0' : name[0];
  const bool drive = name.size() >= 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && name[1] == ':';
  return c == '.' || c == '/' || c == '\\' || drive;
}

// The search directories, each ending in '/' or '\', as zavedo splits them.
std::vector<std::string> search_directories() {
  const char* path = std::getenv("ZARNSHADERS");
  if (path == nullptr) path = std::getenv("SHADERS");
  std::vector<std::string> directories;
  std::string element;
  for (const char* c = path != nullptr ? path : "";; ++c) {
    const bool drive_colon = *c == ':' && element.size() == 1 &&
                             ((element[0] >= 'A' && element[0] <= 'Z') || (element[0] >= 'a' && element[0] <= 'z'));
    if (*c == '\0' || ((*c == ':' || *c == ';') && !drive_colon)) {
      if (!element.empty()) {
        if (element.back() != '/' && element.back() != '\\') element.push_back('/');
        directories.push_back(element);
      }
      element.clear();
      if (*c == '\0') break;
    } else {
      element.push_back(*c);
    }
  }
  return directories;
}

// The path zavedo would load for shader `name`, or the empty text.
std::string find_shader(const std::string& name, const std::vector<std::string>& directories) {
  const std::string module_name = name + ".intelnt.slc";
  const std::string text_name = name + ".slc";
  const std::string bare = is_explicit(name) ? "" : "./";
  if (exists(bare + module_name)) return bare + module_name;
  if (exists(bare + text_name)) return bare + text_name;
  for (const std::string& directory : directories) {
    if (exists(directory + module_name)) return directory + module_name;
    if (exists(directory + text_name)) return directory + text_name;
  }
  return "";
}

// Folds `length` bytes into `fold`, eight at a time: a pass over every byte
// at the speed of memory, cheaper than any scan that looks at characters.
std::uint64_t fold_bytes(const unsigned char* bytes, std::size_t length, std::uint64_t fold) {
  std::size_t i = 0;
  for (; i + sizeof fold <= length; i += sizeof fold) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    fold ^= word;
  }
  for (; i < length; ++i) fold ^= bytes[i];
  return fold;
}

// Reads the whole file once and folds every byte into the result.
std::uint64_t pass_over(const std::string& path, std::vector<unsigned char>& block) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::uint64_t fold = 0;
  for (ssize_t got; (got = read(fd, block.data(), block.size())) > 0;) {
    fold = fold_bytes(block.data(), static_cast<std::size_t>(got), fold);
  }
  close(fd);
  return fold;
}

void write_bytes(int fd, long long count, const std::vector<unsigned char>& block) {
  while (count > 0) {
    const std::size_t chunk = count < static_cast<long long>(block.size()) ? count : block.size();
    if (write(fd, block.data(), chunk) < 0) return;
    count -= chunk;
  }
}

bool parse_counts(const char* text, long long counts[5]) {
  char* end = nullptr;
  for (int i = 0; i < 5; ++i) {
    counts[i] = std::strtoll(text, &end, 10);
    if (end == text || (i < 4 && *end != ',') || (i == 4 && *end != '\0')) return false;
    text = end + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--listing") == 0) {
    use_listings = true;
    --argc;
    ++argv;
  }
  long long counts[5];
  if (argc < 2 || !parse_counts(argv[1], counts)) {
    std::fprintf(stderr, "usage: io_floor [--listing] ATMOSPHERE,DISPLACE,LIGHT,SHADER,STDOUT name.slc ...\n");
    return 2;
  }
  int outputs[4];
  for (int i = 0; i < 4; ++i) outputs[i] = open(output_names[i], O_WRONLY | O_CREAT | O_TRUNC, 0666);

  const std::vector<std::string> directories = search_directories();
  std::vector<unsigned char> block(block_size, '#');
  std::uint64_t folded = 0;
  for (int i = 2; i < argc && ends_with_slc(argv[i]); ++i) {
    const std::string found = find_shader(std::string(argv[i], std::strlen(argv[i]) - 4), directories);
    if (!found.empty()) folded ^= pass_over(found, block);
  }

  std::fill(block.begin(), block.end(), static_cast<unsigned char>('#' + (folded & 1)));
  for (int i = 0; i < 4; ++i) {
    if (outputs[i] < 0) continue;
    write_bytes(outputs[i], counts[i], block);
    close(outputs[i]);
  }
  write_bytes(STDOUT_FILENO, counts[4], block);
  return 0;
}
