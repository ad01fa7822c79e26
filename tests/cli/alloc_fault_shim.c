/* A library preloaded into a program by the allocation-fault tests
   (LD_PRELOAD) that makes heap allocations fail, as a machine out of memory
   would: malloc, calloc, realloc and the aligned allocations give NULL with
   errno ENOMEM.  operator new of the C++ runtime allocates through malloc,
   so it throws std::bad_alloc.  Only the allocations made once the
   program's main has been entered are counted: the static construction
   before it is not what is tested.

   ZAVEDO_ALLOC_FAULT selects the fault:
     "once K"   the Kth allocation after main is entered (counted from 1, on
                every thread) fails; the others succeed
     "from K"   the Kth allocation and every one after it fail
   Without ZAVEDO_ALLOC_FAULT nothing fails and the allocations are only
   counted.

   A program may also set the fault itself, through zavedo_alloc_fault_set()
   (found with dlsym, or ctypes.CDLL(None) in Python), counting from that
   call on.

   ZAVEDO_ALLOC_FAULT_LOG names a file that receives, at exit, the line
   "allocations COUNT FAILED": the allocations counted and how many of them
   were made to fail.

   The shim forwards to the C library's own allocator (__libc_malloc and its
   kin), so it works only in front of glibc's allocator, not in front of a
   sanitizer's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *block, size_t size);
extern void *__libc_memalign(size_t alignment, size_t size);

enum mode { fail_none, fail_once, fail_from };

static enum mode mode = fail_none;
static long fault_number; /* K of the setting */
static int counting;      /* set once main has been entered */
static long allocations;  /* counted so far, on every thread */
static long failures;     /* made to fail so far */

/* True when this allocation is to fail; counts it. */
static int fails(void) {
  if (!__atomic_load_n(&counting, __ATOMIC_RELAXED)) return 0;
  const long number = __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  if (mode == fail_none || number < fault_number || (mode == fail_once && number != fault_number)) return 0;
  __atomic_add_fetch(&failures, 1, __ATOMIC_RELAXED);
  errno = ENOMEM;
  return 1;
}

void *malloc(size_t size) { return fails() ? NULL : __libc_malloc(size); }

void *calloc(size_t count, size_t size) { return fails() ? NULL : __libc_calloc(count, size); }

/* A realloc to size 0 frees the block and allocates nothing. */
void *realloc(void *block, size_t size) {
  if (size != 0 && fails()) return NULL;
  return __libc_realloc(block, size);
}

void *memalign(size_t alignment, size_t size) { return fails() ? NULL : __libc_memalign(alignment, size); }

void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void **block, size_t alignment, size_t size) {
  if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void *made = memalign(alignment, size);
  if (made == NULL) return ENOMEM;
  *block = made;
  return 0;
}

/* Takes "once K" or "from K"; any other text sets no fault. */
static void take_setting(const char *setting) {
  char word[8];
  long number;
  mode = fail_none;
  if (setting == NULL || sscanf(setting, "%7s %ld", word, &number) != 2 || number < 1) return;
  fault_number = number;
  if (strcmp(word, "once") == 0) mode = fail_once;
  if (strcmp(word, "from") == 0) mode = fail_from;
}

/* Sets the fault as ZAVEDO_ALLOC_FAULT would, counting allocations from
   now; gives the count of allocations before the call. */
long zavedo_alloc_fault_set(const char *setting) {
  __atomic_store_n(&counting, 0, __ATOMIC_RELAXED);
  const long before = __atomic_exchange_n(&allocations, 0, __ATOMIC_RELAXED);
  take_setting(setting);
  __atomic_store_n(&counting, 1, __ATOMIC_RELAXED);
  return before;
}

/* The program's main, entered through the shim's. */
static int (*program_main)(int, char **, char **);

static int counting_main(int argc, char **argv, char **environment) {
  take_setting(getenv("ZAVEDO_ALLOC_FAULT"));
  __atomic_store_n(&counting, 1, __ATOMIC_RELAXED);
  return program_main(argc, argv, environment);
}

typedef int (*start_main_function)(int (*)(int, char **, char **), int, char **, void (*)(void), void (*)(void),
                                   void (*)(void), void *);

/* The C library calls main from here: the shim puts its own main in front. */
int __libc_start_main(int (*main)(int, char **, char **), int argc, char **argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void *stack_end) {
  const start_main_function real_start = (start_main_function)dlsym(RTLD_NEXT, "__libc_start_main");
  program_main = main;
  return real_start(counting_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* Written with system calls only: nothing is allocated at exit. */
__attribute__((destructor)) static void log_counts(void) {
  const char *path = getenv("ZAVEDO_ALLOC_FAULT_LOG");
  if (path == NULL) return;
  char line[64];
  const int length =
      snprintf(line, sizeof line, "allocations %ld %ld\n", __atomic_load_n(&allocations, __ATOMIC_RELAXED),
               __atomic_load_n(&failures, __ATOMIC_RELAXED));
  const int log = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) return;
  if (write(log, line, (size_t)length) != length) {
    /* Nothing to be done: the test finds the line missing. */
  }
  close(log);
}
