/* A library preloaded into zavedo by the fault tests (LD_PRELOAD) that makes
   one system call fail, or come back short, as a failing disk, a full disk
   or a signal would.  It stands in front of the C library's read, write,
   close and open; calls that the C library makes internally (its streams)
   never pass through it.

   ZAVEDO_FAULT selects the fault:
     "read N FAULT", "write N FAULT", "close N FAULT"
         the Nth call of that function in the process (counted from 1)
         fails; FAULT is EIO, ENOSPC or EINTR (the call does nothing and
         gives -1 with that errno; a close still closes, as on Linux), or
         "short" (a read or write of more than one byte moves only half).
     "read N FAULT NAME", "write N FAULT NAME", "close N FAULT NAME"
         the same, counting only the calls on a descriptor open on a path
         whose last component is NAME: one file's calls keep their order
         when zavedo reads several files at once on several threads.
     "open NAME ERRNO"
         every open of a path whose last component is NAME fails with
         ERRNO (ENOENT: the file vanished after it was found).
   Without ZAVEDO_FAULT nothing fails.

   ZAVEDO_FAULT_LOG names a file that receives one line per fault made,
   "FUNCTION N FAULT DESCRIPTOR PATH" with the descriptor it hit and the path
   that descriptor is open on (-1 and the path for an open), and at exit the
   line "calls READS WRITES CLOSES". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum call { call_read, call_write, call_close, call_open, call_none };
static const char *const call_names[] = {"read", "write", "close", "open"};

/* The fault, parsed from ZAVEDO_FAULT at the first call. */
static struct {
  int parsed;     /* 1 once ZAVEDO_FAULT has been read */
  enum call call; /* the function that fails; call_none when none does */
  long number;    /* which call of it fails, from 1 */
  char name[256]; /* for open, and for a call counted on one file only: the path's last component */
  int error;      /* the errno it fails with; 0 for a short count */
  char fault[16]; /* the fault's word, for the log */
} fault;

static long calls[3];      /* read, write and close calls so far, on every thread */
static long file_calls[3]; /* those on the file that `fault.name` names */

static ssize_t (*real_read)(int, void *, size_t);
static ssize_t (*real_write)(int, const void *, size_t);
static int (*real_close)(int);
static int (*real_open)(const char *, int, ...);

static int errno_of(const char *word) {
  if (strcmp(word, "EIO") == 0) return EIO;
  if (strcmp(word, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(word, "EINTR") == 0) return EINTR;
  if (strcmp(word, "ENOENT") == 0) return ENOENT;
  return 0;
}

static void prepare(void) {
  if (fault.parsed) return;
  real_read = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
  real_write = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  real_close = (int (*)(int))dlsym(RTLD_NEXT, "close");
  real_open = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
  fault.call = call_none;
  const char *setting = getenv("ZAVEDO_FAULT");
  char function[16], which[256];
  if (setting != NULL && sscanf(setting, "%15s %255s %15s %255s", function, which, fault.fault, fault.name) >= 3) {
    for (int c = call_read; c <= call_open; ++c) {
      if (strcmp(function, call_names[c]) == 0) fault.call = (enum call)c;
    }
    if (fault.call == call_open) {
      snprintf(fault.name, sizeof fault.name, "%s", which);
    } else {
      fault.number = strtol(which, NULL, 10);
    }
    fault.error = errno_of(fault.fault);
  }
  fault.parsed = 1;
}

static void log_line(const char *line) {
  const char *path = getenv("ZAVEDO_FAULT_LOG");
  if (path == NULL) return;
  const int log = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) return;
  for (size_t done = 0, length = strlen(line); done < length;) {
    const ssize_t written = real_write(log, line + done, length - done);
    if (written <= 0) break;
    done += (size_t)written;
  }
  real_close(log);
}

static void log_fault(enum call call, long number, int descriptor) {
  char link[64], target[1024] = "?", line[1200];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length > 0) target[length] = '\0';
  snprintf(line, sizeof line, "%s %ld %s %d %s\n", call_names[call], number, fault.fault, descriptor, target);
  log_line(line);
}

/* True when `descriptor` is open on a path whose last component is `name`. */
static int open_on(int descriptor, const char *name) {
  char link[64], target[1024];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return 0;
  target[length] = '\0';
  const char *slash = strrchr(target, '/');
  return strcmp(slash != NULL ? slash + 1 : target, name) == 0;
}

/* True when this call of `call` is the one that fails; counts it.  The
   counts are atomic: zavedo calls from several threads. */
static int fails(enum call call, int descriptor) {
  prepare();
  long number = __atomic_add_fetch(&calls[call], 1, __ATOMIC_RELAXED);
  if (fault.call != call) return 0;
  if (fault.name[0] != '\0') {
    if (!open_on(descriptor, fault.name)) return 0;
    number = __atomic_add_fetch(&file_calls[call], 1, __ATOMIC_RELAXED);
  }
  if (fault.number != number) return 0;
  log_fault(call, number, descriptor);
  return 1;
}

ssize_t read(int descriptor, void *buffer, size_t count) {
  if (!fails(call_read, descriptor)) return real_read(descriptor, buffer, count);
  if (fault.error == 0) return real_read(descriptor, buffer, count > 1 ? count / 2 : count);
  errno = fault.error;
  return -1;
}

ssize_t __read_chk(int descriptor, void *buffer, size_t count, size_t room) {
  (void)room;
  return read(descriptor, buffer, count);
}

ssize_t write(int descriptor, const void *buffer, size_t count) {
  if (!fails(call_write, descriptor)) return real_write(descriptor, buffer, count);
  if (fault.error == 0) return real_write(descriptor, buffer, count > 1 ? count / 2 : count);
  errno = fault.error;
  return -1;
}

int close(int descriptor) {
  if (!fails(call_close, descriptor)) return real_close(descriptor);
  real_close(descriptor);
  errno = fault.error != 0 ? fault.error : EIO;
  return -1;
}

static int open_fails(const char *path) {
  prepare();
  if (fault.call != call_open) return 0;
  const char *slash = strrchr(path, '/');
  return strcmp(slash != NULL ? slash + 1 : path, fault.name) == 0;
}

static int open_file(const char *path, int flags, va_list rest) {
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
  if (open_fails(path)) {
    char line[1200];
    snprintf(line, sizeof line, "open 1 %s -1 %s\n", fault.fault, path);
    log_line(line);
    errno = fault.error;
    return -1;
  }
  return real_open(path, flags, mode);
}

int open(const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int opened = open_file(path, flags, rest);
  va_end(rest);
  return opened;
}

int open64(const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int opened = open_file(path, flags, rest);
  va_end(rest);
  return opened;
}

__attribute__((destructor)) static void log_counts(void) {
  prepare();
  char line[128];
  snprintf(line, sizeof line, "calls %ld %ld %ld\n", calls[call_read], calls[call_write], calls[call_close]);
  log_line(line);
}
