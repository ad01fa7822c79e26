// Directory listings on Linux: getdents64 over a directory descriptor, on
// file systems whose look-ups compare names as bytes.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "parvex/platform.h"

namespace {

const char* directory_path(const char* path) { return *path == '\0' ? "." : path; }

// A look-up can find nothing under a path whose resolution fails this way.
bool is_missing(int error) { return error == ENOENT || error == ENOTDIR; }

// File systems whose look-ups match names byte for byte, apart from the
// case-folding directories that ext4, f2fs and tmpfs can have (asked for
// below) and xfs made with ASCII case folding (the caller's probe).
// Everything else counts as folding or unknown: vfat, exfat, ntfs3, cifs
// and smb fold case; nfs, fuse and 9p answer as their server does; zfs
// datasets can be case-insensitive.
bool compares_bytes(const struct statfs& file_system) {
  switch (static_cast<unsigned long>(file_system.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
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

// The directory's names, in batches of whatever getdents64 gives.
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

std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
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
                                   bool& check_case) {
  int fd;
  do {
    fd = open(directory_path(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return is_missing(errno) ? ListResult::missing : ListResult::cannot_list;
  struct statfs file_system;
  struct stat info;
  const bool listed = fstatfs(fd, &file_system) == 0 && compares_bytes(file_system) && !folds_case(fd, file_system) &&
                      fstat(fd, &info) == 0 && read_names(fd, take, context);
  close(fd);
  if (listed) stamp = stamp_of(info);
  check_case = listed && static_cast<unsigned long>(file_system.f_type) == XFS_SUPER_MAGIC;
  return listed ? ListResult::listed : ListResult::cannot_list;
}
