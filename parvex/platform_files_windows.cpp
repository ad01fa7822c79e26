// File-system calls on Windows.  Files are read through the C runtime's
// descriptors in binary mode: a carriage return reaches the tokenizer as it
// does on POSIX systems, which reads CR LF files as their LF form.  Failures
// are the runtime's errno values, as on POSIX systems.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "parvex/platform.h"

// Presence only: nothing is opened, no permission is tested, and a directory
// counts as present.
bool platform_path_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The volume's serial number and the directory's file index stand for the
// device and inode of POSIX systems.
bool platform_current_directory(std::uint64_t& device, std::uint64_t& inode) {
  const HANDLE directory = CreateFileA(".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(directory, &information) != 0;
  CloseHandle(directory);
  if (!known) return false;
  device = information.dwVolumeSerialNumber;
  inode = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  return true;
}

bool platform_open_file(const char* path, int& fd, int& error) {
  fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) error = errno;
  return fd >= 0;
}

// The runtime does not open a directory: one that refuses to open is judged
// by its attributes, so that it counts as no regular file, as it does where
// a directory can be opened.
OpenResult platform_open_regular_file(const char* path, int& fd, std::uint64_t& size, int& error) {
  if (platform_open_file(path, fd, error)) return platform_keep_regular_file(fd, size, error);
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return OpenResult::not_regular_file;
  return OpenResult::failed;
}

OpenResult platform_keep_regular_file(int& fd, std::uint64_t& size, int& error) {
  struct _stat64 info;
  if (_fstat64(fd, &info) != 0) {
    error = errno;
    _close(fd);
    fd = -1;
    return OpenResult::failed;
  }
  if ((info.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    fd = -1;
    return OpenResult::not_regular_file;
  }
  size = static_cast<std::uint64_t>(info.st_size);
  return OpenResult::opened;
}

// EINVAL is what the runtime makes of a name that the file system cannot
// hold (a '*', a '?', a ':' past the drive): no such entry can exist.
bool platform_error_means_absent(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EINVAL;
}

void platform_close_file(int fd) { _close(fd); }

long platform_read(int fd, unsigned char* buffer, std::size_t size, int& error) {
  const unsigned int wanted = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
  const int count = _read(fd, buffer, wanted);
  if (count >= 0) return count;
  error = errno;
  return -1;
}

std::string platform_error_text(int error_number) {
  char buffer[256] = "";
  if (strerror_s(buffer, sizeof buffer, error_number) != 0) return "Unknown error";
  return buffer;
}
