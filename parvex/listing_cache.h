// A reader's search cache: each directory of the search read once into a set
// of its names, so that a candidate absent from the listing is absent
// without a system call.  A candidate in the listing is tested for existence
// as without the cache, so that dangling symbolic links, files removed since,
// FIFOs and directories named like shaders are judged exactly as they are.
//
// A listing is trusted to answer "absent" only where the directory's
// look-ups compare names as bytes.  Where its file system is not known to
// (xfs, which can be made to fold ASCII case; nfs, cifs/smb, fuse, 9p and
// types not known, where a server decides), the directory is asked once,
// after its listing, for a listed name with the case of its letters
// swapped: a directory that finds it folds case and is searched by existence
// tests, as is one that gives no clear answer.  Where a server decides, a
// name with bytes of 0x80 and above is always tested, since the server may
// fold or normalise such names.
//
// The cache holds no lock on a look-up.  Readers share the module epoch
// (platform_module_epoch()) and listings (listing_registry.h).  After any
// load or unload of a library, by any reader, each listing is checked
// against its directory at its next use, since the library's code may have
// changed files or the current directory: one stat of the directory by the
// same path, and the listing is read again when the directory's device,
// inode, modification or change time differ, or when those times were too
// close to the moment of the listing to tell a later change (see
// revalidatable()).  A file that something other than a module makes after
// its directory was read is not seen until a module runs or the cache is set
// again.
//
// Running out of memory anywhere in the cache leaves the directory at hand
// searched by existence tests; every other directory stays as it was, and
// the look-up gives the existence test's answer.
#ifndef PARVEX_LISTING_CACHE_H
#define PARVEX_LISTING_CACHE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "parvex/directory_listing.h"
#include "parvex/listing_registry.h"
#include "parvex/parvex.h"
#include "parvex/platform.h"

// Whether any later change of a directory listed from `listed_at` (wall
// clock, nanoseconds since 1970) on shows in its stamp: false when its times
// are too recent to tell, as git tells "racy" index entries from clean ones.
bool revalidatable(const DirectoryStamp& stamp, std::int64_t listed_at);

class ListingCache {
 public:
  // Bound on a reader's listings: 2 MiB of tables, about 130,000 names or
  // more.  A directory whose names would pass it is searched by existence
  // tests.
  static constexpr std::size_t default_budget = std::size_t{2} << 20;

  explicit ListingCache(std::size_t budget = default_budget) noexcept : budget_(budget) {}

  // Sets the mode (SLC_LISTINGS_OFF for a value that is none of the modes)
  // and drops every listing.
  void set_mode(int mode) noexcept;
  SlcListingMode mode() const { return mode_; }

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
  // Listings held now, own or shared, for tests.
  std::size_t listings_held() const;

 private:
  enum class State { renting, listed, missing, unlistable };
  struct Directory {
    State state = State::renting;         // renting: searched by existence tests until reading pays
    std::uint32_t misses = 0;             // existence tests that failed while renting (saturates)
    std::uint32_t threshold = 0;          // misses after which reading pays; 0 until the size is known
    Listing listing;                      // while listed, else null; maybe shared with other readers
    DirectoryStamp stamp;                 // the directory as listed, or as stat gave it while renting
    bool revalidatable = false;           // a later change of the listed directory shows in its stamp
    std::uint64_t checked = 0;            // the generation the directory was last known in
    std::uint64_t publications_seen = 0;  // shared listings published when its stamp was last compared
  };
  // Directories by their path, '/' included; found by a part of a look-up's path without a copy.
  struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };
  using Directories = std::unordered_map<std::string, Directory, PathHash, std::equal_to<>>;
  using Entry = Directories::value_type;

  // A directory that cannot be listed: missing, or searched by existence tests.
  static State unlisted_state(bool missing) { return missing ? State::missing : State::unlistable; }

  void drop() noexcept;
  bool look_up(const std::string& path, int* fd);
  bool answer(const Directory& directory, const std::string& path, std::string_view name, int* fd);
  bool confirm(const std::string& path, int* fd);
  Entry* entry_of(std::string_view path);
  void prepare(const std::string& path, Directory& directory);
  void rent(const std::string& path, Directory& directory);
  void revalidate(const std::string& path, Directory& directory);
  bool reading_pays(const std::string& path, Directory& directory);
  std::uint32_t misses_that_pay(const std::string& path, const DirectoryStamp& stamp);
  bool on_server_file_system(const std::string& path, std::uint64_t device);
  bool share(Directory& directory, const DirectoryStamp& stamp);
  bool share_published(Directory& directory);
  void read(const std::string& path, Directory& directory);
  void list(const std::string& path, Directory& directory);
  void hold(Directory& directory, Listing listing) noexcept;
  void unlist(Directory& directory, State state) noexcept;

  // Bytes of NameSet that a listing may still take.  bytes_ <= budget_ always:
  // a listing is held only when it fits.
  std::size_t room() const { return budget_ - bytes_; }

  const std::size_t budget_;  // bytes of NameSet this cache may hold
  SlcListingMode mode_ = SLC_LISTINGS_OFF;
  std::uint64_t epoch_ = 0;       // module epoch last seen
  std::uint64_t generation_ = 0;  // grows when a module ran since the epoch_ before
  Directories directories_;       // "./" for the current directory
  std::size_t bytes_ = 0;         // bytes of every NameSet held, each listing counted once per reader
  // Devices whose file system was asked whether a server decides its
  // look-ups, so that a search along one file system asks once, not once a
  // directory; the oldest answer gives way to a new one.
  struct DeviceKind {
    std::uint64_t device = 0;
    bool asked = false;
    bool server_decides = false;
  };
  DeviceKind devices_[4];
  std::size_t next_device_ = 0;  // the slot of devices_ that the next new device takes
  std::uint64_t listings_read_ = 0;
};

#endif  // PARVEX_LISTING_CACHE_H
