#include "parvex/listing_cache.h"

#include <algorithm>
#include <functional>
#include <limits>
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

bool ListingCache::exists(const std::string& path) {
  if (mode_ == ListingMode::off) return platform_path_exists(path.c_str());
  if (platform_module_epoch() != epoch_) drop();
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(path).substr(name_start);
  // No listing holds these; they name the directory itself or its parent.
  if (name.empty() || name == "." || name == "..") return platform_path_exists(path.c_str());
  key_.assign(path, 0, name_start);
  Directory* directory = directory_of(key_);
  if (directory == nullptr) return platform_path_exists(path.c_str());
  if (directory->state == State::renting && mode_ == ListingMode::always) read(*directory);
  switch (directory->state) {
    case State::listed:
      return directory->names.may_contain(name) && platform_path_exists(path.c_str());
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
    if (reading_pays(*directory)) read(*directory);
  }
  return found;
}

ListingCache::Directory* ListingCache::directory_of(const std::string& path) {
  const auto known = directories_.find(path);
  if (known != directories_.end()) return &known->second;
  if (directories_.size() >= max_directories) return nullptr;
  return &directories_[path];
}

// Uses key_, the directory's path.
bool ListingCache::reading_pays(Directory& directory) {
  if (directory.misses < base_misses) return false;
  if (directory.threshold == 0) {
    std::uint64_t size = 0;
    switch (platform_directory_size(key_.c_str(), size)) {
      case DirectoryState::missing:
        directory.state = State::missing;
        return false;
      case DirectoryState::unknown:
        directory.state = State::unlistable;
        return false;
      case DirectoryState::present:
        directory.threshold = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(base_misses + size / size_per_miss, std::numeric_limits<std::uint32_t>::max()));
        break;
    }
  }
  return directory.misses >= directory.threshold;
}

// Uses key_, the directory's path.
void ListingCache::read(Directory& directory) {
  Gathering gathering;
  gathering.room = budget_ - bytes_;
  bool check_case = false;
  switch (platform_list_directory(key_.c_str(), &Gathering::take, &gathering, check_case)) {
    case ListResult::missing:
      directory.state = State::missing;
      return;
    case ListResult::cannot_list:
      directory.state = State::unlistable;
      return;
    case ListResult::listed:
      break;
  }
  if (check_case && !gathering.probe.empty() && !gathering.probe_listed &&
      platform_path_exists((key_ + gathering.probe).c_str())) {
    directory.state = State::unlistable;
    return;
  }
  directory.names.build(gathering.fingerprints);
  bytes_ += directory.names.bytes();
  directory.state = State::listed;
}
