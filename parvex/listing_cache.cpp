#include "parvex/listing_cache.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "parvex/platform.h"

namespace {

// Reading a directory costs its handful of calls (the open, the file
// system's type, the case-folding flag, the reads, the close) plus a little
// per name.  On ext4 here a failed existence test costs 0.7 us, and each
// name about 0.25 us of listing, for about 30 bytes of the directory's size.
// So a directory is read after 2 failed tests plus one per KiB of its size:
// a directory of a few hundred names after a dozen or so, a 100,000-name
// directory (2.9 MB) after about 2,800, when its failed tests have cost
// about a tenth of reading it; a few look-ups never read it.  On slow
// storage, where each call is a round trip and the names cost little, a
// small directory is read after a few round trips.
constexpr std::uint32_t base_misses = 2;
constexpr std::uint64_t size_per_miss = 1024;

// Bound on the directories a reader keeps apart (their count grows with
// names whose directory parts all differ); further ones are searched by
// existence tests.
constexpr std::size_t max_directories = 4096;

// File times come from the kernel's coarse clock, which lags the wall clock
// by up to a timer tick (10 ms at the coarsest, HZ=100), and a file system
// that keeps whole seconds truncates them further.  A change made after a
// listing began can thus carry the very times the listing recorded when the
// directory had changed less than that long before: such a listing is read
// again instead of trusted.  50 ms is five of the coarsest ticks; it costs a
// re-read only for a directory changed just before it was listed.  Times
// with no fraction of a second at all are taken as whole seconds.
constexpr std::int64_t racy_margin_ns = 50'000'000;
constexpr std::int64_t second_ns = 1'000'000'000;

std::int64_t wall_clock_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool revalidatable(const DirectoryStamp& stamp, std::int64_t listed_at) {
  const bool whole_seconds = stamp.modified_ns % second_ns == 0 && stamp.changed_ns % second_ns == 0;
  const std::int64_t clearly_older = listed_at - racy_margin_ns - (whole_seconds ? second_ns : 0);
  return stamp.modified_ns < clearly_older && stamp.changed_ns < clearly_older;
}

namespace {

bool same_state(const DirectoryStamp& a, const DirectoryStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

// The listings that readers share, so that the readers of several threads
// read each directory once between them: only listings whose stamp tells
// every later change of their directory, each taken by a reader only while
// its directory still has that stamp, which makes it as exact as the
// reader's own listing.  A reader asks once per directory it reads, so the
// lock is off the look-ups' path.  A published listing is owned here and
// kept until the process ends, even once a newer one replaced it, since
// readers hold it by address; so the listings are bounded in count and bytes
// over the whole run, and past the bounds readers keep their own.
class SharedListings {
 public:
  const NameSet* find(const DirectoryStamp& stamp) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = current_.find(key_of(stamp));
    if (known == current_.end() || !same_state(known->second.stamp, stamp)) return nullptr;
    return known->second.names;
  }

  // Takes `names` over and gives its address, or leaves it with the caller
  // and gives null when the bounds are reached.
  const NameSet* publish(const DirectoryStamp& stamp, std::unique_ptr<NameSet>& names) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= max_listings || bytes_ + names->bytes() > max_bytes) return nullptr;
    bytes_ += names->bytes();
    kept_.push_back(std::move(names));
    current_[key_of(stamp)] = Entry{stamp, kept_.back().get()};
    publications_.fetch_add(1, std::memory_order_release);
    return kept_.back().get();
  }

  // Grows at every publication.
  std::uint64_t publications() const { return publications_.load(std::memory_order_acquire); }

 private:
  static constexpr std::size_t max_listings = 1024;
  static constexpr std::size_t max_bytes = std::size_t{8} << 20;
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // device and inode
  struct Entry {
    DirectoryStamp stamp;
    const NameSet* names;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<std::uint64_t>{}(key.first * 0x9e3779b97f4a7c15u ^ key.second);
    }
  };
  static Key key_of(const DirectoryStamp& stamp) { return {stamp.device, stamp.inode}; }

  std::mutex mutex_;
  std::vector<std::unique_ptr<NameSet>> kept_;       // every listing published
  std::unordered_map<Key, Entry, KeyHash> current_;  // the newest of each directory
  std::size_t bytes_ = 0;                            // of every NameSet kept
  std::atomic<std::uint64_t> publications_{0};
};

// Never destroyed, so that a reader on a thread still running at exit can ask.
SharedListings& shared_listings() {
  static SharedListings* const listings = new SharedListings;
  return *listings;
}

// The stamps that readers took of their listed directories since the last
// module ran, so that after a module the readers of several threads check
// each directory once between them, not once each.  A stamp taken in module
// epoch E is what any reader would have found in epoch E: the epoch moves
// only once a module's code has run, and then every stamp is dropped.
class CheckedStamps {
 public:
  // The state and stamp of directory `path` in module epoch `epoch`, taken
  // now unless a reader took them in that epoch already.
  DirectoryState stamp(const std::string& path, std::uint64_t epoch, DirectoryStamp& stamp) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (epoch == epoch_) {
        const auto known = stamps_.find(path);
        if (known != stamps_.end()) {
          stamp = known->second.stamp;
          return known->second.state;
        }
      }
    }
    const DirectoryState state = platform_directory_stamp(path.c_str(), stamp);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (epoch != epoch_) {
      if (epoch < epoch_) return state;
      stamps_.clear();
      epoch_ = epoch;
    }
    if (stamps_.size() < max_stamps) stamps_.emplace(path, Entry{state, stamp});
    return state;
  }

 private:
  // Bound on the directories kept, over every reader.
  static constexpr std::size_t max_stamps = 4096;
  struct Entry {
    DirectoryState state;
    DirectoryStamp stamp;
  };

  std::mutex mutex_;
  std::uint64_t epoch_ = 0;                        // the module epoch the stamps were taken in
  std::unordered_map<std::string, Entry> stamps_;  // by directory part, as the readers key them
};

// Never destroyed, as shared_listings().
CheckedStamps& checked_stamps() {
  static CheckedStamps* const stamps = new CheckedStamps;
  return *stamps;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string with_case_swapped(std::string_view name) {
  std::string swapped(name);
  for (char& c : swapped) {
    if (is_ascii_letter(c)) c = static_cast<char>(c ^ 0x20);
  }
  return swapped;
}

// What one listing gathers: the names' fingerprints, within the budget, and
// the case probe for file systems that may fold case without saying so: the
// first name with a letter, its letters' case swapped, which a
// case-sensitive directory does not find unless it lists it too.
struct Gathering {
  std::size_t room = 0;  // bytes of NameSet the budget leaves
  std::vector<std::uint32_t> fingerprints;
  std::string probe;          // empty while no name had a letter
  bool probe_listed = false;  // the probe is a name of the listing

  static bool take(void* context, std::string_view name) {
    auto& gathering = *static_cast<Gathering*>(context);
    if (NameSet::bytes_for(gathering.fingerprints.size() + 1) > gathering.room) return false;
    gathering.fingerprints.push_back(NameSet::fingerprint(name));
    if (gathering.probe.empty()) {
      for (char c : name) {
        if (is_ascii_letter(c)) {
          gathering.probe = with_case_swapped(name);
          break;
        }
      }
    } else if (name == gathering.probe) {
      gathering.probe_listed = true;
    }
    return true;
  }
};

}  // namespace

std::uint32_t NameSet::fingerprint(std::string_view name) {
  const std::uint64_t hash = std::hash<std::string_view>{}(name);
  const auto folded = static_cast<std::uint32_t>(hash ^ (hash >> 32));
  return folded != 0 ? folded : 1;
}

std::size_t NameSet::bytes_for(std::size_t count) {
  std::size_t slots = 16;
  while (slots < 2 * count) slots *= 2;
  return slots * sizeof(std::uint32_t);
}

void NameSet::build(const std::vector<std::uint32_t>& fingerprints) {
  const std::size_t slots = bytes_for(fingerprints.size()) / sizeof(std::uint32_t);
  slots_ = std::make_unique<std::uint32_t[]>(slots);
  mask_ = slots - 1;
  for (const std::uint32_t print : fingerprints) {
    std::size_t at = print & mask_;
    while (slots_[at] != 0 && slots_[at] != print) at = (at + 1) & mask_;
    slots_[at] = print;
  }
}

bool NameSet::may_contain(std::string_view name) const {
  if (mask_ == 0) return false;
  const std::uint32_t print = fingerprint(name);
  for (std::size_t at = print & mask_;; at = (at + 1) & mask_) {
    if (slots_[at] == print) return true;
    if (slots_[at] == 0) return false;
  }
}

void ListingCache::set_mode(ListingMode mode) {
  mode_ = mode;
  drop();
}

void ListingCache::drop() {
  directories_.clear();
  bytes_ = 0;
  epoch_ = platform_module_epoch();
}

void ListingCache::forget_names(Directory& directory) {
  if (directory.names == nullptr) return;
  bytes_ -= directory.names->bytes();
  directory.names = nullptr;
  directory.own_names.reset();
}

bool ListingCache::exists(const std::string& path) { return look_up(path, nullptr); }

bool ListingCache::exists_or_open(const std::string& path, int& fd) {
  fd = -1;
  return look_up(path, &fd);
}

// A listed name is confirmed by opening it when `fd` is given: an open that
// finds no such entry means absent, as a failed existence test does, and an
// open that fails otherwise (no read permission, no descriptor left) leaves
// the answer to the existence test, so that the load fails as it would.
bool ListingCache::confirm(const std::string& path, int* fd) {
  if (fd == nullptr) return platform_path_exists(path.c_str());
  int error = 0;
  if (platform_open_file(path.c_str(), *fd, error)) return true;
  return !platform_error_means_absent(error) && platform_path_exists(path.c_str());
}

bool ListingCache::look_up(const std::string& path, int* fd) {
  if (mode_ == ListingMode::off) return platform_path_exists(path.c_str());
  const std::uint64_t epoch = platform_module_epoch();
  if (epoch != epoch_) {
    epoch_ = epoch;
    ++generation_;
  }
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(path).substr(name_start);
  // No listing holds these; they name the directory itself or its parent.
  if (name.empty() || name == "." || name == "..") return platform_path_exists(path.c_str());
  key_.assign(path, 0, name_start);
  Directory* directory = directory_of(key_);
  if (directory == nullptr) return platform_path_exists(path.c_str());
  if (directory->checked != generation_) revalidate(*directory);
  if (directory->state == State::renting && mode_ == ListingMode::always) read(*directory);
  switch (directory->state) {
    case State::listed:
      return directory->names->may_contain(name) && confirm(path, fd);
    case State::missing:
      return false;
    case State::unlistable:
      return platform_path_exists(path.c_str());
    case State::renting:
      break;
  }
  const bool found = platform_path_exists(path.c_str());
  if (!found) {
    ++directory->misses;
    if (!share_published(*directory) && reading_pays(*directory)) read(*directory);
  }
  return found;
}

ListingCache::Directory* ListingCache::directory_of(const std::string& path) {
  const auto known = directories_.find(path);
  if (known != directories_.end()) return &known->second;
  if (directories_.size() >= max_directories) return nullptr;
  Directory& directory = directories_[path];
  directory.checked = generation_;
  return &directory;
}

// After a module ran: a listing stays while its directory's stamp is the
// same, and is read again otherwise; a missing directory stays missing while
// it is.  Directories searched by existence tests need nothing.  Uses key_,
// the directory's path, which the stat resolves anew (a module may have
// changed the current directory).
void ListingCache::revalidate(Directory& directory) {
  directory.checked = generation_;
  // The stamp taken while renting may be another directory's by now.
  if (directory.state == State::renting) directory.threshold = 0;
  if (directory.state != State::listed && directory.state != State::missing) return;
  DirectoryStamp now;
  const DirectoryState present = checked_stamps().stamp(key_, epoch_, now);
  if (directory.state == State::missing) {
    if (present != DirectoryState::missing) {
      directory = Directory{};
      directory.checked = generation_;
    }
    return;
  }
  if (present == DirectoryState::present && directory.revalidatable && same_state(now, directory.stamp)) return;
  forget_names(directory);
  if (present != DirectoryState::present) {
    directory.state = unlisted_state(present == DirectoryState::missing);
    return;
  }
  if (!share(directory, now)) list(directory);
}

// While a directory is rented, with its stamp taken: another reader's
// listing published since, made while the directory had that stamp, is as
// good as reading the directory then.  An atomic count tells that nothing
// was published since the last look, without the lock.
bool ListingCache::share_published(Directory& directory) {
  if (directory.threshold == 0) return false;
  const std::uint64_t publications = shared_listings().publications();
  if (publications == directory.publications_seen) return false;
  directory.publications_seen = publications;
  return share(directory, directory.stamp);
}

// Takes another reader's listing of the directory when its stamp is `stamp`.
bool ListingCache::share(Directory& directory, const DirectoryStamp& stamp) {
  const NameSet* names = shared_listings().find(stamp);
  if (names == nullptr || names->bytes() > budget_ - bytes_) return false;
  bytes_ += names->bytes();
  directory.names = names;
  directory.stamp = stamp;
  directory.revalidatable = true;
  directory.state = State::listed;
  return true;
}

// Uses key_, the directory's path.
bool ListingCache::reading_pays(Directory& directory) {
  if (directory.misses < base_misses) return false;
  if (directory.threshold == 0) {
    DirectoryStamp stamp;
    const DirectoryState present = platform_directory_stamp(key_.c_str(), stamp);
    if (present != DirectoryState::present) {
      directory.state = unlisted_state(present == DirectoryState::missing);
      return false;
    }
    directory.stamp = stamp;
    directory.publications_seen = shared_listings().publications();
    if (share(directory, stamp)) return false;
    directory.threshold = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(base_misses + stamp.size / size_per_miss, std::numeric_limits<std::uint32_t>::max()));
  }
  return directory.misses >= directory.threshold;
}

// Uses key_, the directory's path.
void ListingCache::read(Directory& directory) {
  if (DirectoryStamp stamp;
      platform_directory_stamp(key_.c_str(), stamp) == DirectoryState::present && share(directory, stamp))
    return;
  list(directory);
}

void ListingCache::list(Directory& directory) {
  Gathering gathering;
  gathering.room = budget_ - bytes_;
  bool check_case = false;
  const std::int64_t listed_at = wall_clock_ns();
  ++listings_read_;
  const ListResult result =
      platform_list_directory(key_.c_str(), &Gathering::take, &gathering, directory.stamp, check_case);
  if (result != ListResult::listed) {
    directory.state = unlisted_state(result == ListResult::missing);
    return;
  }
  if (check_case && !gathering.probe.empty() && !gathering.probe_listed &&
      platform_path_exists((key_ + gathering.probe).c_str())) {
    directory.state = State::unlistable;
    return;
  }
  auto names = std::make_unique<NameSet>();
  names->build(gathering.fingerprints);
  bytes_ += names->bytes();
  directory.revalidatable = revalidatable(directory.stamp, listed_at);
  directory.names = directory.revalidatable ? shared_listings().publish(directory.stamp, names) : nullptr;
  if (directory.names == nullptr) {
    directory.names = names.get();
    directory.own_names = std::move(names);
  }
  directory.state = State::listed;
}
