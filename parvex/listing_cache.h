// A reader's search cache: each directory of the search read once into a set
// of its names, so that a candidate absent from the listing is absent
// without a system call.  A candidate in the listing is tested for existence
// as without the cache, so that dangling symbolic links, files removed since,
// FIFOs and directories named like shaders are judged exactly as they are.
//
// The cache holds no lock on a look-up.  Readers share the module epoch
// (platform_module_epoch()) and listings: a reader about to read a
// directory takes another reader's listing instead when the directory's
// stamp (one stat) is still the one it was listed with, and the listing is
// one whose stamp tells every later change (see revalidatable()).  After
// any load or unload of a library, by any reader, each listing is checked
// against its directory at its next use, since the library's code may have changed files or the
// current directory: one stat of the directory by the same path, and the
// listing is read again when the directory's device, inode, modification or
// change time differ, or when those times were too close to the moment of
// the listing to tell a later change (see revalidatable()).  Directories
// that cannot be listed, or whose look-ups do not compare names as bytes,
// are searched by existence tests.  A file that something other than a
// module makes after its directory was read is not seen until a module runs
// or the cache is set again.
#ifndef PARVEX_LISTING_CACHE_H
#define PARVEX_LISTING_CACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parvex/platform.h"

// The names of one directory as 32-bit fingerprints in an open-addressing
// table.  A fingerprint shared by two names only makes the absent one look
// present, and presence is always confirmed by an existence test: the set
// answers "absent" exactly and "maybe present" otherwise.
class NameSet {
 public:
  static std::uint32_t fingerprint(std::string_view name);
  // Bytes of a set of `count` names: a power of two of slots, at most half full.
  static std::size_t bytes_for(std::size_t count);

  // The set of the names with these fingerprints.
  void build(const std::vector<std::uint32_t>& fingerprints);
  // False when no name with `name`'s fingerprint was built in (or nothing was built).
  bool may_contain(std::string_view name) const;
  std::size_t bytes() const { return mask_ == 0 ? 0 : (mask_ + 1) * sizeof(std::uint32_t); }

 private:
  std::unique_ptr<std::uint32_t[]> slots_;  // fingerprints; 0 is a free slot
  std::size_t mask_ = 0;                    // slot count - 1; 0 while nothing is built
};

// Whether any later change of a directory listed from `listed_at` (wall
// clock, nanoseconds since 1970) on shows in its stamp: false when its times
// are too recent to tell, as git tells "racy" index entries from clean ones.
bool revalidatable(const DirectoryStamp& stamp, std::int64_t listed_at);

// When the cache reads a directory.
enum class ListingMode {
  off,           // never: every candidate is an existence test
  when_it_pays,  // once enough existence tests failed there for reading it to pay
  always,        // at the first look-up in it
};

class ListingCache {
 public:
  // Bound on a reader's listings: 2 MiB of tables, about 130,000 names or
  // more.  A directory whose names would pass it is searched by existence
  // tests.
  static constexpr std::size_t default_budget = std::size_t{2} << 20;

  explicit ListingCache(std::size_t budget = default_budget) noexcept : budget_(budget) {}

  // Sets the mode and drops every listing.
  void set_mode(ListingMode mode);
  ListingMode mode() const { return mode_; }

  // Whether a file-system entry named `path` exists, as
  // platform_path_exists() tells, but without a system call where the
  // listing of its directory has no such name.
  bool exists(const std::string& path);
  // The same, for a file about to be opened for reading: when the listing of
  // its directory has the name, the file is opened instead of tested, and
  // `fd` is then the open descriptor, which the caller closes; else -1.
  bool exists_or_open(const std::string& path, int& fd);

  // Directory listings read since the cache was made, for tests.
  std::uint64_t listings_read() const { return listings_read_; }

 private:
  enum class State { renting, listed, missing, unlistable };
  struct Directory {
    State state = State::renting;         // renting: searched by existence tests until reading pays
    std::uint32_t misses = 0;             // existence tests that failed since the cache was dropped
    std::uint32_t threshold = 0;          // misses after which reading pays; 0 until the size is known
    const NameSet* names = nullptr;       // the names when listed: own_names, or a listing shared by all readers
    std::unique_ptr<NameSet> own_names;   // a listing of this reader's alone
    DirectoryStamp stamp;                 // the directory as listed, or as stat gave it while renting
    bool revalidatable = false;           // a later change of the listed directory shows in its stamp
    std::uint64_t checked = 0;            // the generation the directory was last known in
    std::uint64_t publications_seen = 0;  // shared listings published when its stamp was last compared
  };

  // A directory that cannot be listed: missing, or searched by existence tests.
  static State unlisted_state(bool missing) { return missing ? State::missing : State::unlistable; }

  void drop();
  bool look_up(const std::string& path, int* fd);
  bool confirm(const std::string& path, int* fd);
  Directory* directory_of(const std::string& path);
  void revalidate(Directory& directory);
  void forget_names(Directory& directory);
  bool reading_pays(Directory& directory);
  bool share(Directory& directory, const DirectoryStamp& stamp);
  bool share_published(Directory& directory);
  void read(Directory& directory);
  void list(Directory& directory);

  const std::size_t budget_;  // bytes of NameSet this cache may hold
  ListingMode mode_ = ListingMode::off;
  std::uint64_t epoch_ = 0;                                 // module epoch last seen
  std::uint64_t generation_ = 0;                            // grows when a module ran since the epoch_ before
  std::unordered_map<std::string, Directory> directories_;  // by directory part, '/' included ("" for ".")
  std::size_t bytes_ = 0;                                   // bytes of every NameSet held
  std::string key_;                                         // the directory part of the current look-up
  std::uint64_t listings_read_ = 0;
};

#endif  // PARVEX_LISTING_CACHE_H
