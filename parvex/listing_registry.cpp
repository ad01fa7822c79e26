/*
 * Keeps a mutex-guarded table of weak references to listings, keyed by device and inode.
 * Publishing overwrites a directory's entry; finding returns its listing only if the stamps agree.
 * Dead entries go when a find meets them or in a sweep that publishing starts.
 */
#include "parvex/listing_registry.h"

#include <algorithm>
#include <functional>

bool same_state(const DirectoryStamp& a, const DirectoryStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns;
}

std::size_t ListingRegistry::KeyHash::operator()(const Key& key) const {
  // Without the multiplication, device 1 with inode 1 and device 2 with inode 2 would both give 0.
  return std::hash<std::uint64_t>{}(key.first * 0x9e3779b97f4a7c15u ^ key.second);
}

Listing ListingRegistry::find(const DirectoryStamp& stamp) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto known = entries_.find({stamp.device, stamp.inode});
  if (known == entries_.end()) return nullptr;
  // Owning a share from here on keeps the listing alive even if its last reader lets go meanwhile.
  Listing names = known->second.names.lock();
  if (names == nullptr) {
    entries_.erase(known);
    return nullptr;
  }
  return same_state(known->second.stamp, stamp) ? names : nullptr;
}

void ListingRegistry::publish(const DirectoryStamp& stamp, const Listing& listing) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Entry& entry = entries_[{stamp.device, stamp.inode}];
  entry.stamp = stamp;
  entry.names = listing;
  // Counted after the entry is stored, so a reader seeing the new count cannot look too early.
  publications_.fetch_add(1, std::memory_order_release);
  if (entries_.size() >= sweep_at_) drop_unheld();
}

// Entries of directories that are never asked for again would otherwise stay;
// sweeping when the count doubled keeps them at most half of what is kept, at
// a constant cost per publication.
void ListingRegistry::drop_unheld() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.names.expired(); });
  // 100 entries left put the next sweep at 200, 10 left at 64.
  sweep_at_ = std::max<std::size_t>(64, 2 * entries_.size());
}

std::pair<std::size_t, std::size_t> ListingRegistry::entries_and_held() {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto held =
      std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry.second.names.expired(); });
  return {entries_.size(), static_cast<std::size_t>(held)};
}

ListingRegistry& shared_listings() {
  static ListingRegistry* const registry = new ListingRegistry;
  return *registry;
}
