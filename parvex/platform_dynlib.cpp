// Dynamic library loading on POSIX systems.
#include <dlfcn.h>

#include <cstring>

#include "parvex/parvex_internal.h"

void* platform_load_library(const char* path, std::string& error) {
  // dlopen searches the system's library path for a name without '/': give
  // it a directory part so that exactly the found file is loaded.
  const std::string name = std::strchr(path, '/') != nullptr ? std::string(path) : "./" + std::string(path);
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error.assign(reason != nullptr ? reason : "");
  }
  return library;
}

void* platform_find_symbol(void* library, const char* name) { return dlsym(library, name); }

void platform_unload_library(void* library) { dlclose(library); }
