// One directory read into a listing that may answer "absent" for it: the
// fingerprints of its names and, where its look-ups are not known to
// compare bytes, the answer of its case probe.
#ifndef PARVEX_DIRECTORY_LISTING_H
#define PARVEX_DIRECTORY_LISTING_H

#include <cstddef>
#include <memory>
#include <string>

#include "parvex/name_set.h"
#include "parvex/platform.h"

// One directory's listing as readers hold it.
struct DirectoryListing {
  NameSet names;                  // the directory's names
  bool tests_high_bytes = false;  // names with bytes >= 0x80 are tested, not looked up (a server decides)
};
using Listing = std::shared_ptr<const DirectoryListing>;

enum class ReadResult { listed, missing, cannot_list };
// Reads directory `path` (a directory part, '/' included; "" is the current
// directory) into `listing`, with `stamp` the directory as read.  `missing`
// when no name under `path` can exist; `cannot_list` where
// platform_list_directory() cannot list, for a directory whose names would
// need more than `room` bytes of NameSet, and for one that folds case: the
// directory is asked, by one existence test, for a listed name with the
// case of its ASCII letters swapped unless its file system compares bytes,
// and one that finds it, or gives no clear answer, folds.  Throws
// std::bad_alloc, with `listing` untouched, when memory runs out.
ReadResult read_listing(const std::string& path, std::size_t room, Listing& listing, DirectoryStamp& stamp);

#endif  // PARVEX_DIRECTORY_LISTING_H
