// Dynamic library loading on Windows: LoadLibraryA, GetProcAddress and
// FreeLibrary.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "parvex/platform.h"

namespace {

// Loads and unloads are made under one lock, so that their order on
// different threads is one that race checkers can see (recursive: a module
// may load another from its initialisation).  Readers share nothing else.
std::recursive_mutex loader_lock;

// Bumped after each LoadLibraryA and FreeLibrary returns, also a failed one:
// by then the library's DllMain (or a dependency's) has run.
std::atomic<std::uint64_t> module_epoch{0};

// The name handed to the loader: with a directory part, so that the loader
// takes exactly the found file and never searches its own path, and with
// '\' separators, the only ones that LoadLibraryA documents.
std::string loader_name(const char* path) {
  std::string name = std::strpbrk(path, "/\\:") != nullptr ? std::string(path) : ".\\" + std::string(path);
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// The system's text for loader error `code`, with the file's path where the
// text names it as %1, on one line, followed by the code.
std::string loader_error_text(DWORD code, const std::string& path) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", length);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  for (char& c : message) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const std::size_t insert = message.find("%1");
  if (insert != std::string::npos) message.replace(insert, 2, path);
  if (!message.empty()) message += ' ';
  return message + "(error " + std::to_string(code) + ")";
}

}  // namespace

void* platform_load_library(const char* path, std::string& error, bool& out_of_memory) {
  const std::string name = loader_name(path);
  const std::lock_guard<std::recursive_mutex> hold(loader_lock);
  // A file that is no library must fail the load, not open a dialog box.
  DWORD previous_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
  HMODULE library = LoadLibraryA(name.c_str());
  const DWORD code = library == nullptr ? GetLastError() : ERROR_SUCCESS;
  SetThreadErrorMode(previous_mode, nullptr);
  out_of_memory = code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY;
  module_epoch.fetch_add(1, std::memory_order_release);
  if (library == nullptr) error = loader_error_text(code, name);
  return library;
}

// The platform does not tell the size of an exported object.
void* platform_find_symbol(void* library, const char* name, std::size_t& size) {
  size = 0;
  const std::lock_guard<std::recursive_mutex> hold(loader_lock);
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void platform_unload_library(void* library) {
  const std::lock_guard<std::recursive_mutex> hold(loader_lock);
  FreeLibrary(static_cast<HMODULE>(library));
  module_epoch.fetch_add(1, std::memory_order_release);
}

std::uint64_t platform_module_epoch() { return module_epoch.load(std::memory_order_acquire); }
