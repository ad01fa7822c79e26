// The listings that readers share, so that the readers of several threads
// read each directory once between them.  Only listings whose stamp tells
// every later change of their directory are published, and a reader takes
// one only while its directory still has that stamp, which makes it as exact
// as the reader's own listing.  A reader asks once per directory it reads,
// so the lock is off the look-ups' path.
//
// The registry holds no listing itself: the readers that use a listing own
// it together, and the registry only remembers, per directory, the newest
// one.  A listing lives while some reader holds it; an entry whose listing
// no reader holds any more, or that a newer listing of its directory
// replaced, is dropped.
#ifndef PARVEX_LISTING_REGISTRY_H
#define PARVEX_LISTING_REGISTRY_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "parvex/directory_listing.h"
#include "parvex/platform.h"

// Whether two stamps describe the same state of the same directory.
bool same_state(const DirectoryStamp& a, const DirectoryStamp& b);

class ListingRegistry {
 public:
  // The listing published for the directory while it had `stamp`, if a
  // reader still holds it; else null.
  Listing find(const DirectoryStamp& stamp);
  // Makes `names` the listing other readers find for its directory while the
  // directory has `stamp`.  Throws std::bad_alloc, with the registry as it
  // was, when its entry cannot be had.
  void publish(const DirectoryStamp& stamp, const Listing& listing);
  // Grows at every publication.
  std::uint64_t publications() const { return publications_.load(std::memory_order_acquire); }

  // The entries kept, and how many of their listings some reader holds; for tests.
  std::pair<std::size_t, std::size_t> entries_and_held();

 private:
  using Key = std::pair<std::uint64_t, std::uint64_t>;  // device and inode
  struct Entry {
    DirectoryStamp stamp;                         // the directory as listed
    std::weak_ptr<const DirectoryListing> names;  // the listing, while a reader holds it
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  void drop_unheld();

  std::mutex mutex_;
  std::unordered_map<Key, Entry, KeyHash> entries_;  // the newest listing of each directory
  std::size_t sweep_at_ = 64;                        // entries past which unheld ones are dropped
  std::atomic<std::uint64_t> publications_{0};
};

// The registry of the process.  Never destroyed, so that a reader on a
// thread still running at exit can ask.
ListingRegistry& shared_listings();

#endif  // PARVEX_LISTING_REGISTRY_H
