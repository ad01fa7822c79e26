// The names of one directory as 32-bit fingerprints in an open-addressing
// table.  A fingerprint shared by two names only makes the absent one look
// present, and presence is always confirmed by an existence test: the set
// answers "absent" exactly and "maybe present" otherwise.
#ifndef PARVEX_NAME_SET_H
#define PARVEX_NAME_SET_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class NameSet {
 public:
  static std::uint32_t fingerprint(std::string_view name);
  // Bytes of a set of `count` names: a power of two of slots, at most half full.
  static std::size_t bytes_for(std::size_t count);

  // The set of the names with these fingerprints; throws std::bad_alloc, with
  // the set left as it was, when its table cannot be had.
  void build(const std::vector<std::uint32_t>& fingerprints);
  // False when no name with `name`'s fingerprint was built in (or nothing was built).
  bool may_contain(std::string_view name) const;
  std::size_t bytes() const { return mask_ == 0 ? 0 : (mask_ + 1) * sizeof(std::uint32_t); }

 private:
  std::unique_ptr<std::uint32_t[]> slots_;  // fingerprints; 0 is a free slot
  std::size_t mask_ = 0;                    // slot count - 1; 0 while nothing is built
};

#endif  // PARVEX_NAME_SET_H
