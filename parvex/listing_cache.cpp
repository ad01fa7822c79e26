#include "parvex/listing_cache.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <new>

namespace {

// Reading a directory costs its handful of calls (the open, the file
// system's type, the case-folding flag, the reads, the close) plus a little
// per name.  On ext4 here a failed existence test costs 0.7 us, and each
// name about 0.25 us of listing, for about 30 bytes of the directory's size.
// So a directory is read after 2 failed tests plus one per KiB of its size:
// a directory of a few hundred names after a dozen or so, a 100,000-name
// directory (2.9 MB) after about 2,800, when its failed tests have cost
// about a tenth of reading it; a few look-ups never read it.
constexpr std::uint32_t base_misses = 2;
constexpr std::uint64_t size_per_miss = 1024;

// Where a server decides, each failed existence test is a round trip, and
// a listing costs a few round trips plus some per name.  Over sshfs on
// 127.0.0.1, cold, a failed test costs 256 us; opening and reading a
// directory of 125 names (4 KiB) 1.7 ms, the cost of 7 failed tests, and one
// of 20,000 names (528 KiB) 78 ms, that of 306: about 0.6 failed tests per
// KiB, against 12 on ext4.  So the same tenth is reached after 2 failed
// tests plus one per 16 KiB of the directory's size: a directory of up to
// 500 names or so is read once 2 tests failed there.  Across a site, where a
// round trip takes milliseconds, the ratio stays about the same.
constexpr std::uint64_t server_size_per_miss = 16 * 1024;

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

bool has_high_bytes(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

bool revalidatable(const DirectoryStamp& stamp, std::int64_t listed_at) {
  const bool whole_seconds = stamp.modified_ns % second_ns == 0 && stamp.changed_ns % second_ns == 0;
  const std::int64_t clearly_older = listed_at - racy_margin_ns - (whole_seconds ? second_ns : 0);
  return stamp.modified_ns < clearly_older && stamp.changed_ns < clearly_older;
}

void ListingCache::set_mode(int mode) noexcept {
  switch (mode) {
    case SLC_LISTINGS_ON:
    case SLC_LISTINGS_EAGER:
      mode_ = static_cast<SlcListingMode>(mode);
      break;
    default:
      mode_ = SLC_LISTINGS_OFF;
      break;
  }
  drop();
}

void ListingCache::drop() noexcept {
  directories_.clear();
  bytes_ = 0;
  for (DeviceKind& known : devices_) known = DeviceKind{};
  epoch_ = platform_module_epoch();
}

std::size_t ListingCache::listings_held() const {
  return static_cast<std::size_t>(std::count_if(directories_.begin(), directories_.end(),
                                                [](const Entry& entry) { return entry.second.listing != nullptr; }));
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
  if (mode_ == SLC_LISTINGS_OFF) return platform_path_exists(path.c_str());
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
  Entry* entry = nullptr;
  try {
    entry = entry_of(std::string_view(path).substr(0, name_start));
    if (entry == nullptr) return platform_path_exists(path.c_str());
    prepare(entry->first, entry->second);
  } catch (const std::bad_alloc&) {
    if (entry != nullptr) unlist(entry->second, State::unlistable);
    return platform_path_exists(path.c_str());
  }
  Directory& directory = entry->second;
  if (directory.state != State::renting) return answer(directory, path, name, fd);
  const bool found = platform_path_exists(path.c_str());
  if (!found) {
    try {
      rent(entry->first, directory);
    } catch (const std::bad_alloc&) {
      unlist(directory, State::unlistable);
    }
  }
  return found;
}

// The answer of a directory that is no longer rented.
bool ListingCache::answer(const Directory& directory, const std::string& path, std::string_view name, int* fd) {
  switch (directory.state) {
    case State::listed:
      if (directory.listing->tests_high_bytes && has_high_bytes(name)) return confirm(path, fd);
      return directory.listing->names.may_contain(name) && confirm(path, fd);
    case State::missing:
      return false;
    case State::unlistable:
    case State::renting:
      break;
  }
  return platform_path_exists(path.c_str());
}

ListingCache::Entry* ListingCache::entry_of(std::string_view path) {
  const auto known = directories_.find(path);
  if (known != directories_.end()) return &*known;
  if (directories_.size() >= max_directories) return nullptr;
  Entry& entry = *directories_.try_emplace(std::string(path)).first;
  entry.second.checked = generation_;
  return &entry;
}

// Brings the directory at `path` up to date before a look-up in it.
void ListingCache::prepare(const std::string& path, Directory& directory) {
  if (directory.checked != generation_) revalidate(path, directory);
  if (directory.state == State::renting && mode_ == SLC_LISTINGS_EAGER) read(path, directory);
}

// After an existence test failed in a rented directory.
void ListingCache::rent(const std::string& path, Directory& directory) {
  if (directory.misses < std::numeric_limits<std::uint32_t>::max()) ++directory.misses;
  if (!share_published(directory) && reading_pays(path, directory)) read(path, directory);
}

// After a module ran: a listing stays while its directory's stamp is the
// same, and is read again otherwise; a missing directory stays missing while
// it is.  Directories searched by existence tests need nothing.  The stat
// resolves `path` anew (a module may have changed the current directory).
void ListingCache::revalidate(const std::string& path, Directory& directory) {
  directory.checked = generation_;
  // The stamp taken while renting may be another directory's by now.
  if (directory.state == State::renting) directory.threshold = 0;
  if (directory.state != State::listed && directory.state != State::missing) return;
  DirectoryStamp now;
  const DirectoryState present = platform_directory_stamp(path.c_str(), now);
  if (directory.state == State::missing) {
    if (present != DirectoryState::missing) {
      directory = Directory{};
      directory.checked = generation_;
    }
    return;
  }
  if (present == DirectoryState::present && directory.revalidatable && same_state(now, directory.stamp)) return;
  unlist(directory, unlisted_state(present == DirectoryState::missing));
  if (present == DirectoryState::present && !share(directory, now)) list(path, directory);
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
  Listing listing = shared_listings().find(stamp);
  if (listing == nullptr || listing->names.bytes() > room()) return false;
  directory.stamp = stamp;
  directory.revalidatable = true;
  hold(directory, std::move(listing));
  return true;
}

bool ListingCache::reading_pays(const std::string& path, Directory& directory) {
  if (directory.misses < base_misses) return false;
  if (directory.threshold == 0) {
    DirectoryStamp stamp;
    const DirectoryState present = platform_directory_stamp(path.c_str(), stamp);
    if (present != DirectoryState::present) {
      unlist(directory, unlisted_state(present == DirectoryState::missing));
      return false;
    }
    directory.stamp = stamp;
    directory.publications_seen = shared_listings().publications();
    if (share(directory, stamp)) return false;
    directory.threshold = misses_that_pay(path, stamp);
  }
  return directory.misses >= directory.threshold;
}

std::uint32_t ListingCache::misses_that_pay(const std::string& path, const DirectoryStamp& stamp) {
  const bool server_decides = on_server_file_system(path, stamp.device);
  const std::uint64_t per_miss = server_decides ? server_size_per_miss : size_per_miss;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(base_misses + stamp.size / per_miss, std::numeric_limits<std::uint32_t>::max()));
}

// A device number names one mounted file system while it stays mounted; one
// taken over by another file system at worst reads a directory sooner or
// later than it pays, never wrongly.
bool ListingCache::on_server_file_system(const std::string& path, std::uint64_t device) {
  for (const DeviceKind& known : devices_) {
    if (known.asked && known.device == device) return known.server_decides;
  }
  DeviceKind& slot = devices_[next_device_];
  next_device_ = (next_device_ + 1) % std::size(devices_);
  slot = DeviceKind{device, true, platform_on_server_file_system(path.c_str())};
  return slot.server_decides;
}

void ListingCache::read(const std::string& path, Directory& directory) {
  if (DirectoryStamp stamp;
      platform_directory_stamp(path.c_str(), stamp) == DirectoryState::present && share(directory, stamp))
    return;
  list(path, directory);
}

// Reads the directory, leaving it unlisted until the listing is whole and
// held; what fails for want of memory throws before anything is held.
void ListingCache::list(const std::string& path, Directory& directory) {
  const std::int64_t listed_at = wall_clock_ns();
  ++listings_read_;
  Listing listing;
  DirectoryStamp stamp;
  const ReadResult result = read_listing(path, room(), listing, stamp);
  if (result != ReadResult::listed) {
    unlist(directory, unlisted_state(result == ReadResult::missing));
    return;
  }
  const bool trusted = revalidatable(stamp, listed_at);
  if (trusted) {
    try {
      shared_listings().publish(stamp, listing);
    } catch (const std::bad_alloc&) {
      // Kept as this reader's own.
    }
  }
  directory.stamp = stamp;
  directory.revalidatable = trusted;
  hold(directory, std::move(listing));
}

// Lists the directory with `listing`, which fits in room().
void ListingCache::hold(Directory& directory, Listing listing) noexcept {
  unlist(directory, State::listed);
  bytes_ += listing->names.bytes();
  directory.listing = std::move(listing);
}

void ListingCache::unlist(Directory& directory, State state) noexcept {
  if (directory.listing != nullptr) {
    bytes_ -= directory.listing->names.bytes();
    directory.listing.reset();
  }
  directory.state = state;
}
