/* Slow storage for benchmarks: preloaded into a program, it adds a fixed
   delay to every existence test, open and read of a file under one
   directory, the way network storage adds a round trip to each.

     SLOW_STORAGE_ROOT=/abs/corpus [SLOW_STORAGE_DELAY_US=200] LD_PRELOAD=.../slow_storage.so program ...

   A path counts as under the root when it begins with the root followed by
   '/', or when it is relative and the current directory was under the root
   when the program started.  The existence tests are stat, lstat, fstatat
   and access, faccessat in all their names; the opens are open, openat and
   fopen; the reads are read and fread on a descriptor or stream opened under
   the root; and the directory reads getdents64, fstatfs and ioctl on a
   descriptor opened there, one round trip a call.  The delay is a sleep,
   not a busy wait: a round trip costs time, not processor.  Everything else
   passes straight through. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static const char *root;            /* the slow directory, or NULL: nothing is slow */
static size_t root_length;          /* its length, without a trailing '/' */
static int relative_is_slow;        /* the starting directory is under the root */
static struct timespec delay;       /* the added time of each call */
static atomic_uchar slow_fd[65536]; /* descriptors opened under the root */

__attribute__((constructor)) static void start(void) {
  root = getenv("SLOW_STORAGE_ROOT");
  if (root == NULL || root[0] != '/') {
    root = NULL;
    return;
  }
  root_length = strlen(root);
  while (root_length > 1 && root[root_length - 1] == '/') --root_length;
  const char *text = getenv("SLOW_STORAGE_DELAY_US");
  const long microseconds = text != NULL ? atol(text) : 200;
  delay.tv_sec = microseconds / 1000000;
  delay.tv_nsec = (microseconds % 1000000) * 1000;
  char here[4096];
  relative_is_slow = getcwd(here, sizeof here) != NULL && strncmp(here, root, root_length) == 0 &&
                     (here[root_length] == '\0' || here[root_length] == '/');
  /* Sleep as long as asked, not the 50 us more of the default timer slack;
     threads started later inherit it. */
  prctl(PR_SET_TIMERSLACK, 1UL);
}

static int is_slow_path(int directory_fd, const char *path) {
  if (root == NULL || path == NULL) return 0;
  if (path[0] != '/') return directory_fd == AT_FDCWD && relative_is_slow;
  return strncmp(path, root, root_length) == 0 && path[root_length] == '/';
}

static void wait_round_trip(void) {
  struct timespec left = delay;
  while (nanosleep(&left, &left) != 0) {
  }
}

static void wait_if_slow(int directory_fd, const char *path) {
  if (is_slow_path(directory_fd, path)) wait_round_trip();
}

static void mark(int fd, int directory_fd, const char *path) {
  if (fd >= 0 && fd < (int)(sizeof slow_fd) && root != NULL)
    atomic_store_explicit(&slow_fd[fd], (unsigned char)is_slow_path(directory_fd, path), memory_order_relaxed);
}

static int is_slow_fd(int fd) {
  return fd >= 0 && fd < (int)(sizeof slow_fd) && atomic_load_explicit(&slow_fd[fd], memory_order_relaxed);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

EXPORT int stat(const char *path, struct stat *info) {
  wait_if_slow(AT_FDCWD, path);
  return REAL(stat)(path, info);
}
EXPORT int stat64(const char *path, struct stat64 *info) {
  wait_if_slow(AT_FDCWD, path);
  return REAL(stat64)(path, info);
}
EXPORT int lstat(const char *path, struct stat *info) {
  wait_if_slow(AT_FDCWD, path);
  return REAL(lstat)(path, info);
}
EXPORT int lstat64(const char *path, struct stat64 *info) {
  wait_if_slow(AT_FDCWD, path);
  return REAL(lstat64)(path, info);
}
EXPORT int fstatat(int directory_fd, const char *path, struct stat *info, int flags) {
  wait_if_slow(directory_fd, path);
  return REAL(fstatat)(directory_fd, path, info, flags);
}
EXPORT int fstatat64(int directory_fd, const char *path, struct stat64 *info, int flags) {
  wait_if_slow(directory_fd, path);
  return REAL(fstatat64)(directory_fd, path, info, flags);
}
EXPORT int access(const char *path, int mode) {
  wait_if_slow(AT_FDCWD, path);
  return REAL(access)(path, mode);
}
EXPORT int faccessat(int directory_fd, const char *path, int mode, int flags) {
  wait_if_slow(directory_fd, path);
  return REAL(faccessat)(directory_fd, path, mode, flags);
}

/* The mode argument is there only when a file may be created. */
static mode_t mode_of(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

EXPORT int open(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  wait_if_slow(AT_FDCWD, path);
  const int fd = REAL(open)(path, flags, mode);
  mark(fd, AT_FDCWD, path);
  return fd;
}
EXPORT int open64(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  wait_if_slow(AT_FDCWD, path);
  const int fd = REAL(open64)(path, flags, mode);
  mark(fd, AT_FDCWD, path);
  return fd;
}
EXPORT int openat(int directory_fd, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  wait_if_slow(directory_fd, path);
  const int fd = REAL(openat)(directory_fd, path, flags, mode);
  mark(fd, directory_fd, path);
  return fd;
}
EXPORT int openat64(int directory_fd, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_of(flags, arguments);
  va_end(arguments);
  wait_if_slow(directory_fd, path);
  const int fd = REAL(openat64)(directory_fd, path, flags, mode);
  mark(fd, directory_fd, path);
  return fd;
}
EXPORT FILE *fopen(const char *path, const char *mode) {
  wait_if_slow(AT_FDCWD, path);
  FILE *file = REAL(fopen)(path, mode);
  if (file != NULL) mark(fileno(file), AT_FDCWD, path);
  return file;
}
EXPORT FILE *fopen64(const char *path, const char *mode) {
  wait_if_slow(AT_FDCWD, path);
  FILE *file = REAL(fopen64)(path, mode);
  if (file != NULL) mark(fileno(file), AT_FDCWD, path);
  return file;
}

EXPORT ssize_t read(int fd, void *buffer, size_t size) {
  if (is_slow_fd(fd)) wait_round_trip();
  return REAL(read)(fd, buffer, size);
}
/* The C library's streams read through its own internal read, not read(). */
EXPORT size_t fread(void *buffer, size_t size, size_t count, FILE *file) {
  if (is_slow_fd(fileno(file))) wait_round_trip();
  return REAL(fread)(buffer, size, count, file);
}

EXPORT ssize_t getdents64(int fd, void *buffer, size_t size) {
  if (is_slow_fd(fd)) wait_round_trip();
  return REAL(getdents64)(fd, buffer, size);
}
EXPORT int fstatfs(int fd, struct statfs *info) {
  if (is_slow_fd(fd)) wait_round_trip();
  return REAL(fstatfs)(fd, info);
}
EXPORT int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  if (is_slow_fd(fd)) wait_round_trip();
  return REAL(ioctl)(fd, request, argument);
}

EXPORT int close(int fd) {
  if (fd >= 0 && fd < (int)(sizeof slow_fd)) atomic_store_explicit(&slow_fd[fd], 0, memory_order_relaxed);
  return REAL(close)(fd);
}
EXPORT int fclose(FILE *file) {
  const int fd = fileno(file);
  if (fd >= 0 && fd < (int)(sizeof slow_fd)) atomic_store_explicit(&slow_fd[fd], 0, memory_order_relaxed);
  return REAL(fclose)(file);
}
