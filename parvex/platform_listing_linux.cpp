// Directory listings on Linux: getdents64 over a directory descriptor, on
// every file system but those known to fold case, with the file system's
// type (statfs) telling whether its look-ups are known to compare bytes.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "parvex/platform.h"

namespace {

const char* directory_path(const char* path) { return *path == '\0' ? "." : path; }

// A look-up can find nothing under a path whose resolution fails this way.
bool is_missing(int error) { return error == ENOENT || error == ENOTDIR; }

// Not in <linux/magic.h>: the ntfs and ntfs3 drivers' f_type.
constexpr unsigned long ntfs_magic = 0x5346544e;
constexpr unsigned long ntfs3_magic = 0x7366746e;

// What a directory's file system tells of how its look-ups match names.
// ext2/3/4, btrfs, tmpfs, overlayfs and f2fs compare bytes, apart from the
// case-folding directories that ext4, f2fs and tmpfs can have (asked for
// below); xfs does unless it was made with ASCII case folding.  vfat, exfat
// and ntfs fold case.  On nfs, cifs/smb, fuse, 9p and every type not named
// here the server or the file system's own code decides, which a probe of
// the directory tells.
enum class TypeRule { bytes, ascii_may_fold, folds, server_decides };

TypeRule type_rule(const struct statfs& file_system) {
  switch (static_cast<unsigned long>(file_system.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return TypeRule::bytes;
    case XFS_SUPER_MAGIC:
      return TypeRule::ascii_may_fold;
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case ntfs_magic:
    case ntfs3_magic:
      return TypeRule::folds;
    default:
      return TypeRule::server_decides;
  }
}

// Only ext4, f2fs and tmpfs have case-folding directories; overlayfs tells
// its layers' flags.
bool folds_case(int fd, const struct statfs& file_system) {
  switch (static_cast<unsigned long>(file_system.f_type)) {
    case EXT4_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      break;
    default:
      return false;
  }
  int flags = 0;
  return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
}

// The directory's names, in batches of whatever getdents64 gives.  Throws
// what `take` throws.
bool read_names(int fd, NameSink take, void* context) {
  constexpr std::size_t batch_size = 1 << 15;
  const std::unique_ptr<char[]> batch(new char[batch_size]);
  for (;;) {
    const ssize_t got = getdents64(fd, batch.get(), batch_size);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(batch.get() + offset);
      offset += entry->d_reclen;
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      if (!take(context, name)) return false;
    }
  }
}

// Nanoseconds since 1970, held at the bounds of 64 bits (about 292 years
// either way) for the times a server may make up, so that nothing wraps.
std::int64_t nanoseconds(const struct timespec& time) {
  constexpr std::int64_t second = 1'000'000'000;
  constexpr std::int64_t most_seconds = std::numeric_limits<std::int64_t>::max() / second - 1;
  const std::int64_t seconds = std::clamp<std::int64_t>(time.tv_sec, -most_seconds, most_seconds);
  return seconds * second + time.tv_nsec;
}

DirectoryStamp stamp_of(const struct stat& info) {
  DirectoryStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.modified_ns = nanoseconds(info.st_mtim);
  stamp.changed_ns = nanoseconds(info.st_ctim);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  return stamp;
}

// Closes the directory whatever the listing ends with (`take` may throw).
struct DirectoryDescriptor {
  int fd;
  ~DirectoryDescriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

DirectoryState platform_directory_stamp(const char* path, DirectoryStamp& stamp) {
  struct stat info;
  if (stat(directory_path(path), &info) != 0)
    return is_missing(errno) ? DirectoryState::missing : DirectoryState::unknown;
  if (!S_ISDIR(info.st_mode)) return DirectoryState::missing;
  stamp = stamp_of(info);
  return DirectoryState::present;
}

ListResult platform_list_directory(const char* path, NameSink take, void* context, DirectoryStamp& stamp,
                                   NameMatching& matching) {
  DirectoryDescriptor directory{-1};
  do {
    directory.fd = open(directory_path(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (directory.fd < 0 && errno == EINTR);
  if (directory.fd < 0) return is_missing(errno) ? ListResult::missing : ListResult::cannot_list;
  struct statfs file_system;
  struct stat info;
  if (fstatfs(directory.fd, &file_system) != 0 || fstat(directory.fd, &info) != 0) return ListResult::cannot_list;
  const TypeRule rule = type_rule(file_system);
  if (rule == TypeRule::folds || (rule == TypeRule::bytes && folds_case(directory.fd, file_system)))
    return ListResult::cannot_list;
  if (!read_names(directory.fd, take, context)) return ListResult::cannot_list;
  stamp = stamp_of(info);
  matching = rule == TypeRule::bytes            ? NameMatching::bytes
             : rule == TypeRule::ascii_may_fold ? NameMatching::ascii_may_fold
                                                : NameMatching::server_decides;
  return ListResult::listed;
}

bool platform_on_server_file_system(const char* path) {
  struct statfs file_system;
  return statfs(directory_path(path), &file_system) == 0 && type_rule(file_system) == TypeRule::server_decides;
}

EntryAnswer platform_probe_entry(const char* path) {
  struct stat info;
  if (stat(path, &info) == 0) return EntryAnswer::present;
  return is_missing(errno) ? EntryAnswer::absent : EntryAnswer::unknown;
}
