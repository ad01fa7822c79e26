// Dynamic library loading on POSIX systems whose C library has dladdr1()
// with RTLD_DL_SYMENT, which gives the size of an exported object: the GNU
// C library (Linux, the Hurd) and the libc of illumos and Solaris.  Other
// systems (musl, the BSDs, macOS) need a file of their own, which may give
// sizes of 0: the module reader takes 0 as a size not known.
#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "parvex/platform.h"

namespace {

// The dynamic loader is one per process and locks itself; its calls are made
// under this lock as well, so that the order of loads and unloads on
// different threads is one that race checkers can see (recursive: a module
// may load another from its initialisation).  Readers share nothing else.
std::recursive_mutex loader_lock;

// Bumped after each dlopen and dlclose returns, also a failed one: by then
// the library's constructors or destructors (or a dependency's) have run.
std::atomic<std::uint64_t> module_epoch{0};

}  // namespace

void* platform_load_library(const char* path, std::string& error, bool& out_of_memory) {
  // dlopen searches the system's library path for a name without '/': give
  // it a directory part so that exactly the found file is loaded.
  const std::string name = std::strchr(path, '/') != nullptr ? std::string(path) : "./" + std::string(path);
  const std::lock_guard<std::recursive_mutex> hold(loader_lock);
  errno = 0;
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The loader gives no error number; a failed allocation inside it leaves
  // ENOMEM behind, whatever its text then says.
  out_of_memory = library == nullptr && errno == ENOMEM;
  module_epoch.fetch_add(1, std::memory_order_release);
  if (library == nullptr) {
    // The loader's text is per thread: taken right after the failing call.
    const char* reason = dlerror();
    error.assign(reason != nullptr ? reason : "");
  }
  return library;
}

// The size comes from the dynamic symbol table entry of the object at the
// address, when the address is where that object starts.
void* platform_find_symbol(void* library, const char* name, std::size_t& size) {
  size = 0;
  const std::lock_guard<std::recursive_mutex> hold(loader_lock);
  void* address = dlsym(library, name);
  if (address == nullptr) return nullptr;
  Dl_info info;
  void* entry = nullptr;
  if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) != 0 && entry != nullptr && info.dli_saddr == address) {
    size = static_cast<const ElfW(Sym)*>(entry)->st_size;
  }
  return address;
}

// The symbol table's sizes bound a module's objects; their pointers are
// taken as the module wrote them.
bool platform_library_may_hold(void*, const void*) { return true; }

void platform_unload_library(void* library) {
  const std::lock_guard<std::recursive_mutex> hold(loader_lock);
  dlclose(library);
  module_epoch.fetch_add(1, std::memory_order_release);
}

std::uint64_t platform_module_epoch() { return module_epoch.load(std::memory_order_acquire); }
