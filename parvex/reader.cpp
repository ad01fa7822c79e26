// The reader object: its load (the search, then one of the two loaders), its
// release, its messages and its queries.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "parvex/parvex_internal.h"

namespace {

void close_found_file(HeldShader& shader) {
  if (shader.found_fd < 0) return;
  platform_close_file(shader.found_fd);
  shader.found_fd = -1;
}

// Every load starts with no messages, no failure and nothing found.
void start_load(slc_reader& reader) {
  close_found_file(reader.shader);
  reader.messages.clear();
  reader.reason = SLC_REASON_NONE;
  reader.error_number = 0;
  reader.found_kind = SLC_FOUND_NONE;
}

// The two candidates of shader `name`, tried in the current directory, along
// the user search path, then along the environment's.
SlcFound find_shader(slc_reader& reader, const char* name) {
  const char* environment_path = search_path_for(reader);
  const std::string module_name = std::string(name) + "." + slc_arch_name() + SLC_FILE_EXTENSION;
  const std::string text_name = std::string(name) + SLC_FILE_EXTENSION;
  const char* user_path = slc_reader_get_path(&reader);

  std::string found;
  int* const text_fd = &reader.shader.found_fd;
  SlcFound where =
      find_shader_in_path(module_name.c_str(), text_name.c_str(), user_path, found, &reader.listings, text_fd);
  // The bare candidates were just tested; only the environment's directories remain.
  if (where == SLC_FOUND_NONE)
    where =
        find_shader_along(module_name.c_str(), text_name.c_str(), environment_path, found, &reader.listings, text_fd);
  if (where != SLC_FOUND_NONE) reader.shader.found_path = reader.shader.texts.copy(found);
  reader.found_kind = where;
  return where;
}

int find_in_search_paths(slc_reader& reader, const char* name) {
  if (reader.search_path_lost) {
    reader.messages.report_out_of_memory(name, true);
    reader.fail(SLC_REASON_OUT_OF_MEMORY);
    return SLC_FOUND_NONE;
  }
  const int where = find_shader(reader, name);
  if (where == SLC_FOUND_NONE) reader.fail(SLC_REASON_NOT_FOUND);
  return where;
}

int load_found(slc_reader& reader) {
  const char* path = reader.shader.found_path;
  switch (reader.found_kind) {
    case SLC_FOUND_MODULE:
      return slc_load_module(reader, path);
    case SLC_FOUND_TEXT:
      return slc_load_text(reader, path);
    default:
      return reader.reason != SLC_REASON_NONE ? -1 : reader.fail(SLC_REASON_NOT_FOUND);
  }
}

// A load that ran out of memory leaves the reader empty, as a release does,
// and without its tokenizer, whose block is made again at the next text load.
int fail_out_of_memory(slc_reader& reader, const char* name) {
  reader.messages.report_out_of_memory(name, false);
  slc_reader_release(&reader);
  reader.tokenizer.reset();
  return reader.fail(SLC_REASON_OUT_OF_MEMORY);
}

// Runs `load` with the C boundary's guard: an allocation that fails anywhere
// in it (std::bad_alloc, or std::length_error for a size no allocation can
// meet) becomes SLC_REASON_OUT_OF_MEMORY, reported as loading `name`.
template <typename Load>
int guarded(slc_reader& reader, const char* name, Load&& load) noexcept {
  try {
    return load();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return fail_out_of_memory(reader, name != nullptr ? name : "");
}

// Every function below but slc_reader_new() takes a reader that exists; a
// default reader made at the first use must not be able to fail either.
static_assert(std::is_nothrow_default_constructible_v<slc_reader>);

void take_variable(const char* name, SearchSetting::Variable& variable) {
  const char* text = platform_getenv(name);
  variable.is_set = text != nullptr;
  variable.value.assign(text != nullptr ? text : "");
}

}  // namespace

bool SearchSetting::take_current() {
  try {
    directory_known = platform_current_directory(device, inode);
    if (!directory_known) device = inode = 0;
    for (std::size_t i = 0; i < std::size(search_path_variables); ++i) {
      take_variable(search_path_variables[i], variables[i]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

unsigned long slc_reader_search_generation(slc_reader* reader) {
  SearchSetting now;
  // A setting that could not be copied counts as changed, and the next call
  // starts afresh.
  if (!now.take_current()) {
    reader->setting_seen = false;
    return ++reader->search_generation;
  }
  if (reader->setting_seen && now == reader->last_setting) return reader->search_generation;
  if (reader->setting_seen) ++reader->search_generation;
  reader->last_setting = std::move(now);
  reader->setting_seen = true;
  return reader->search_generation;
}

namespace {

// The setting that slc_publish_search_setting() last took.  Only the
// publishing thread writes it, under the lock; readers that take it copy it
// under the lock, and only once the version moved, which they read without
// it.
struct PublishedSetting {
  std::mutex mutex;
  SearchSetting setting;                  // as last taken
  bool seen = false;                      // false until it was taken, or after it could not be kept
  unsigned long generation = 0;           // the changes since the first publication
  std::atomic<unsigned long> version{0};  // grows at every publication that stored a setting
};

// Never destroyed, so that a reader on a thread still running at exit can ask.
PublishedSetting& published_setting() {
  static PublishedSetting* const published = new PublishedSetting;
  return *published;
}

}  // namespace

unsigned long slc_publish_search_setting(void) {
  PublishedSetting& published = published_setting();
  SearchSetting now;
  const bool taken = now.take_current();
  const std::lock_guard<std::mutex> lock(published.mutex);
  if (taken && published.seen && now == published.setting) return published.generation;
  // A setting that could not be copied counts as changed, and the next call
  // starts afresh; readers then search no environment path until one is.
  const bool first = published.version.load(std::memory_order_relaxed) == 0;
  published.setting = taken ? std::move(now) : SearchSetting{};
  published.seen = taken;
  if (!first) ++published.generation;
  published.version.fetch_add(1, std::memory_order_release);
  return published.generation;
}

const char* search_path_for(slc_reader& reader) {
  if (!reader.uses_published_setting) return environment_search_path();
  PublishedPath& copy = reader.published_path;
  PublishedSetting& published = published_setting();
  if (!copy.copied || copy.version != published.version.load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> lock(published.mutex);
    copy.text.assign(search_path_of(published.setting));
    copy.version = published.version.load(std::memory_order_relaxed);
    copy.copied = true;
  }
  return copy.text.c_str();
}

void slc_reader_use_published_setting(slc_reader* reader, int on) {
  reader->uses_published_setting = on != 0;
  reader->published_path.copied = false;
}

slc_reader* slc_reader_new(void) { return new (std::nothrow) slc_reader; }

// The release must come first: the descriptor and the module are held as a plain int and a plain
// pointer, which the destructor would not close. A null reader is ignored.
void slc_reader_free(slc_reader* reader) {
  if (reader == nullptr) return;
  slc_reader_release(reader);
  delete reader;
}

// From the first call on, nothing goes to standard error, even when `callback` is null; the
// messages are then just kept for slc_reader_messages().
void slc_reader_set_message_callback(slc_reader* reader, slc_message_callback callback, void* user) {
  reader->messages.set_callback(callback, user);
}

SlcFound slc_reader_find(slc_reader* reader, const char* name) {
  start_load(*reader);
  if (name == nullptr) {
    reader->fail(SLC_REASON_INVALID_ARGUMENT);
    return SLC_FOUND_NONE;
  }
  const int where = guarded(*reader, name, [&] { return find_in_search_paths(*reader, name); });
  return reader->reason == SLC_REASON_OUT_OF_MEMORY ? SLC_FOUND_NONE : static_cast<SlcFound>(where);
}

int slc_reader_load_found(slc_reader* reader) {
  return guarded(*reader, reader->shader.found_path, [&] { return load_found(*reader); });
}

int slc_reader_load(slc_reader* reader, const char* name) {
  start_load(*reader);
  if (name == nullptr) return reader->fail(SLC_REASON_INVALID_ARGUMENT);
  return guarded(*reader, name, [&] {
    find_in_search_paths(*reader, name);
    return load_found(*reader);
  });
}

int slc_reader_load_text(slc_reader* reader, const char* data, size_t size, const char* found_path) {
  start_load(*reader);
  if (data == nullptr && size != 0) return reader->fail(SLC_REASON_INVALID_ARGUMENT);
  const char* path = found_path != nullptr ? found_path : "";
  return guarded(*reader, path, [&] {
    if (found_path != nullptr) reader->shader.found_path = reader->shader.texts.copy(found_path);
    return slc_load_text_memory(*reader, data, size, path);
  });
}

void slc_reader_release(slc_reader* reader) {
  HeldShader& shader = reader->shader;
  shader.arg_count = 0;
  shader.name = nullptr;
  shader.found_path = nullptr;
  shader.texts.clear();
  reader->found_kind = SLC_FOUND_NONE;
  close_found_file(shader);
  if (reader->tokenizer != nullptr) reader->tokenizer->close();
  if (shader.module != nullptr) {
    platform_unload_library(shader.module);
    shader.module = nullptr;
  }
}

void slc_reader_set_listing_cache(slc_reader* reader, int mode) { reader->listings.set_mode(mode); }

SlcReason slc_reader_reason(const slc_reader* reader) { return reader->reason; }

int slc_reader_errno(const slc_reader* reader) { return reader->error_number; }

// The pointer lies in the log's own string: a later load or message can change or move it.
const char* slc_reader_messages(const slc_reader* reader) { return reader->messages.text(); }

const char* slc_reader_shader_name(const slc_reader* reader) { return reader->shader.name; }

const char* slc_reader_found_path(const slc_reader* reader) { return reader->shader.found_path; }

ArgType slc_reader_shader_type(const slc_reader* reader) { return reader->shader.type; }

int slc_reader_arg_count(const slc_reader* reader) { return reader->shader.arg_count; }

const SHADER_ARG* slc_reader_arg_by_index(const slc_reader* reader, int position) {
  // Positions count from 1: with three arguments, 1 to 3 are valid and 3 gives record 2, while 0
  // and 4 give null.
  if (position < 1 || position > reader->shader.arg_count) return nullptr;
  return &reader->shader.arg_at(position - 1);
}

const SHADER_ARG* slc_reader_arg_by_name(const slc_reader* reader, const char* name) {
  if (name == nullptr) return nullptr;
  // Searches in declaration order, so the first of two arguments with the same name is the one
  // returned.
  for (int i = 0; i < reader->shader.arg_count; ++i) {
    const SHADER_ARG& arg = reader->shader.arg_at(i);
    if (std::strcmp(arg.arg_name, name) == 0) return &arg;
  }
  return nullptr;
}

// std::string keeps the old text when it cannot grow; the loads that follow
// fail until a whole path is set, rather than search the old one.
void slc_reader_set_path(slc_reader* reader, const char* path) {
  if (path == nullptr) return;
  try {
    if (path[0] == '&') {
      reader->user_search_path.append(path + 1);
    } else {
      reader->user_search_path.assign(path);
      reader->search_path_lost = false;
    }
    reader->has_user_search_path = true;
  } catch (const std::bad_alloc&) {
    reader->search_path_lost = true;
  } catch (const std::length_error&) {
    reader->search_path_lost = true;
  }
}

const char* slc_reader_get_path(const slc_reader* reader) {
  // Null means that no path was ever set; a path set to the empty text comes back as "".
  return reader->has_user_search_path ? reader->user_search_path.c_str() : nullptr;
}
