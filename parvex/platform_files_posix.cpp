// File-system calls on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "parvex/platform.h"

// Presence only: nothing is opened, no permission is tested, and a directory
// counts as present.
bool platform_path_exists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

bool platform_current_directory(std::uint64_t& device, std::uint64_t& inode) {
  struct stat info;
  if (stat(".", &info) != 0) return false;
  device = info.st_dev;
  inode = info.st_ino;
  return true;
}

// O_NONBLOCK makes opening a FIFO return at once; it changes nothing for the
// reads of a regular file.  The type is tested on what was opened, so a file
// replaced between the search and the open is judged as it is now.
bool platform_open_file(const char* path, int& fd, int& error) {
  do {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) error = errno;
  return fd >= 0;
}

OpenResult platform_open_regular_file(const char* path, int& fd, std::uint64_t& size, int& error) {
  if (!platform_open_file(path, fd, error)) return OpenResult::failed;
  return platform_keep_regular_file(fd, size, error);
}

OpenResult platform_keep_regular_file(int& fd, std::uint64_t& size, int& error) {
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    error = errno;
    ::close(fd);
    fd = -1;
    return OpenResult::failed;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    fd = -1;
    return OpenResult::not_regular_file;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return OpenResult::opened;
}

bool platform_error_means_absent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG;
}

void platform_close_file(int fd) { ::close(fd); }

long platform_read(int fd, unsigned char* buffer, std::size_t size, int& error) {
  for (;;) {
    const ssize_t count = ::read(fd, buffer, size);
    if (count >= 0) return static_cast<long>(count);
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

namespace {

// strerror_r comes in two forms; each gives its text differently.
[[maybe_unused]] const char* error_text_of(int status, const char* buffer) {
  return status == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* error_text_of(const char* text, const char*) { return text; }

}  // namespace

std::string platform_error_text(int error_number) {
  char buffer[256] = "";
  return error_text_of(strerror_r(error_number, buffer, sizeof buffer), buffer);
}
