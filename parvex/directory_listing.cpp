#include "parvex/directory_listing.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string with_case_swapped(std::string_view name) {
  std::string swapped(name);
  for (char& c : swapped) {
    if (is_ascii_letter(c)) c = static_cast<char>(c ^ 0x20);
  }
  return swapped;
}

// What one listing gathers: the names' fingerprints, within the budget, and
// the case probe: the first name with an ASCII letter, its letters' case
// swapped, which a directory that compares bytes does not find unless it
// lists it too.  A directory without such a name holds nothing that folds
// onto a candidate, since every candidate ends in ".slc".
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
      if (std::any_of(name.begin(), name.end(), is_ascii_letter)) gathering.probe = with_case_swapped(name);
    } else if (name == gathering.probe) {
      gathering.probe_listed = true;
    }
    return true;
  }
};

// Whether the directory at `path` may answer "absent" by its listing: one
// existence test of the probe where its look-ups are not known to compare
// bytes.  No clear answer, no trust.
bool compares_bytes(const std::string& path, NameMatching matching, const Gathering& gathering) {
  if (matching == NameMatching::bytes || gathering.probe.empty() || gathering.probe_listed) return true;
  return platform_probe_entry((path + gathering.probe).c_str()) == EntryAnswer::absent;
}

}  // namespace

ReadResult read_listing(const std::string& path, std::size_t room, Listing& listing, DirectoryStamp& stamp) {
  Gathering gathering;
  gathering.room = room;
  NameMatching matching = NameMatching::bytes;
  const ListResult result = platform_list_directory(path.c_str(), &Gathering::take, &gathering, stamp, matching);
  if (result != ListResult::listed)
    return result == ListResult::missing ? ReadResult::missing : ReadResult::cannot_list;
  if (!compares_bytes(path, matching, gathering)) return ReadResult::cannot_list;
  auto made = std::make_shared<DirectoryListing>();
  made->names.build(gathering.fingerprints);
  made->tests_high_bytes = matching == NameMatching::server_decides;
  listing = std::move(made);
  return ReadResult::listed;
}
