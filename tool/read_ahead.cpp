// Reading and writing shaders for the read-ahead's scheduler: each place of
// the window holds a ShaderResult, and, for a shader module found ahead, the
// reader that found it, so that the writer loads what was found without
// looking it up again.
#include "tool/read_ahead.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "tool/read_ahead_scheduler.h"
#include "tool/shader_arguments.h"

namespace {

// What a reader kept with a module found ahead may hold once it has loaded
// shaders: a block of argument records, the tokenizer's input block, a block
// of texts and its script buffer.  It counts against the window's budget.
constexpr std::size_t kept_reader_bytes = sizeof(SHADER_ARG) * SLC_MAX_ARGS + 2 * (std::size_t{1} << 16) + 8192;

// What a dialog script takes, about: a parm block per argument (a matrix's
// comes to some 270 bytes) and the header, which names the shader four times.
std::size_t script_estimate(std::size_t name_length, int arguments) {
  constexpr std::size_t per_argument = 300;
  constexpr std::size_t header = 200;
  return header + 4 * name_length + per_argument * static_cast<std::size_t>(std::max(arguments, 0));
}

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Readers for the lanes that gave theirs to a module place, and those given
// back once the module is written.  It owns every reader it made.
class ReaderPool {
 public:
  // A free reader, or a new one; null when out of memory.
  ScriptReader* take() {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      ScriptReader* reader = free_.back();
      free_.pop_back();
      return reader;
    }
    try {
      auto made = std::make_unique<ScriptReader>();
      if (!made->usable()) return nullptr;
      free_.reserve(owned_.size() + 2);  // room for every reader, the caller's included
      owned_.push_back(std::move(made));
      return owned_.back().get();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // `reader`, released, is free again (it may be the caller's, which the
  // pool does not own).
  void give(ScriptReader* reader) {
    std::lock_guard lock(mutex_);
    free_.push_back(reader);  // never allocates: room for every reader is reserved
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<ScriptReader>> owned_;
  std::vector<ScriptReader*> free_;
};

// The buffers of large scripts, kept for the next large one, whichever
// thread reads it.  Freed, each would stay with the memory of the thread that
// made it: the threads together would keep many times the budget.
class LargeBuffers {
 public:
  // A buffer with room for `bytes`.
  std::string take(std::size_t bytes) {
    std::string buffer;
    {
      std::lock_guard lock(mutex_);
      const auto roomy = std::find_if(free_.begin(), free_.end(),
                                      [bytes](const std::string& kept) { return kept.capacity() >= bytes; });
      if (roomy != free_.end()) {
        buffer = std::move(*roomy);
        free_.erase(roomy);
      } else if (!free_.empty()) {
        buffer = std::move(free_.back());
        free_.pop_back();
      }
    }
    buffer.reserve(bytes);
    return buffer;
  }

  // Keeps `text`'s room when it is large.
  void give(std::string& text) {
    if (text.capacity() <= kept_script_capacity) return;
    text.clear();
    std::lock_guard lock(mutex_);
    try {
      free_.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
      std::string().swap(text);  // not kept, then
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// One place of the window.
struct ShaderPlace {
  const char* argument = nullptr;  // the shader's command-line argument
  ShaderResult result;
  ScriptReader* module_reader = nullptr;  // the reader that found a module, until it is written
};

class DialogWork final : public ShaderWork {
 public:
  DialogWork(char* const* arguments, const DialogOutputs& outputs, ScriptReader& writer_reader, std::size_t threads,
             std::size_t places)
      : arguments_(arguments),
        outputs_(outputs),
        places_(places),
        lanes_(threads, nullptr),
        setting_(slc_reader_new()) {
    lanes_[0] = &writer_reader;
  }
  ~DialogWork() override { slc_reader_free(setting_); }
  DialogWork(const DialogWork&) = delete;
  DialogWork& operator=(const DialogWork&) = delete;

  bool make_lane(std::size_t lane) override {
    lanes_[lane] = pool_.take();
    return lanes_[lane] != nullptr;
  }

  ReadTaken read(std::size_t lane, std::size_t index, std::size_t place, ReadContext& context) override {
    ScriptReader*& reader = lanes_[lane];
    if (reader == nullptr) reader = pool_.take();
    if (reader == nullptr) throw std::bad_alloc();
    ShaderPlace& slot = places_[place];
    slot.argument = arguments_[index];
    ScriptReader& current = *reader;
    try {
      return read_with(current, lane, slot, context);
    } catch (const std::bad_alloc&) {
      current.discard_script();
      slc_reader_release(current.reader());
      throw;
    }
  }

  bool put_unread(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    slot.result.lose_to_out_of_memory();
    const bool read = put_result(slot.result, shader_name_in(slot.argument), outputs_);
    slot.result.clear();
    return read;
  }

  void forget(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    large_scripts_.give(slot.result.script);
    slot.result.clear();
    give_back_module_reader(slot);
  }

  bool write_module(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    ScriptReader& reader = *slot.module_reader;
    try {
      // Rendering into a file's output allocates nothing: a want of memory
      // comes before any of the script is written.
      if (load_found_for_script(reader, slot.result)) render_for_script(reader, outputs_, slot.result);
    } catch (const std::bad_alloc&) {
      slot.result.lose_to_out_of_memory();
    }
    const bool read = put_result(slot.result, shader_name_in(slot.argument), outputs_);
    give_back_module_reader(slot);
    slot.result.clear();
    return read;
  }

  bool put(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    const bool read = put_result(slot.result, shader_name_in(slot.argument), outputs_);
    large_scripts_.give(slot.result.script);
    slot.result.clear();
    return read;
  }

  unsigned long search_generation() override {
    // Without a reader of its own to ask, every module counts as a change.
    return setting_ != nullptr ? slc_reader_search_generation(setting_) : ++changes_without_reader_;
  }

  void flush_outputs() override { ::flush_outputs(outputs_); }

 private:
  // A want of memory throws; a file that a worker could not open for want of
  // descriptors is handed back, to be opened at its turn by the writer,
  // whose own are free then.
  ReadTaken read_with(ScriptReader& reader, std::size_t lane, ShaderPlace& slot, ReadContext& context) {
    slot.result.name = shader_name_in(slot.argument);
    if (find_for_script(reader, slot.result) == SLC_FOUND_MODULE) {
      context.hold.release();
      if (slot.result.out_of_memory) throw std::bad_alloc();
      slot.module_reader = std::exchange(lanes_[lane], pool_.take());
      return {ReadOutcome::module_found, kept_reader_bytes};
    }
    // Opening by an absolute path does not depend on the current directory:
    // only a relative one is opened, and so read, under the hold.
    if (is_absolute(slc_reader_found_path(reader.reader()))) context.hold.release();
    context.found_a_non_module();
    const bool loaded = load_found_for_script(reader, slot.result);
    context.hold.release();
    if (!loaded && lane != 0 && failed_for_a_resource(reader.reader())) {
      slc_reader_release(reader.reader());
      slot.result.clear();
      return {ReadOutcome::handed_back, 0};
    }
    if (loaded && output_for_kind(slot.result.kind, outputs_) != nullptr) {
      const std::size_t estimate = script_estimate(slot.result.name.size(), slc_reader_arg_count(reader.reader()));
      // An ordinary script counts once it is read: a reservation for each
      // would cost one more turn of the scheduler's lock.
      if (estimate > kept_script_capacity) {
        if (!context.reserve(estimate)) {
          slc_reader_release(reader.reader());
          slot.result.clear();
          return {ReadOutcome::handed_back, 0};
        }
        reader.use_buffer(large_scripts_.take(estimate));
      }
      render_for_script(reader, reader.own_scripts(outputs_), slot.result);
      reader.take_script(slot.result);
    }
    slc_reader_release(reader.reader());
    return {ReadOutcome::read, slot.result.script.capacity()};
  }

  void give_back_module_reader(ShaderPlace& slot) {
    if (slot.module_reader == nullptr) return;
    slc_reader_release(slot.module_reader->reader());
    pool_.give(std::exchange(slot.module_reader, nullptr));
  }

  char* const* const arguments_;
  const DialogOutputs& outputs_;
  std::vector<ShaderPlace> places_;
  std::vector<ScriptReader*> lanes_;  // each lane's reader, used by its thread only; null until it gets one
  ReaderPool pool_;
  LargeBuffers large_scripts_;
  slc_reader* const setting_;  // asked what look-ups depend on, on the writer's thread only
  unsigned long changes_without_reader_ = 0;
};

}  // namespace

bool write_dialog_scripts_ahead(ScriptReader& reader, char* const* arguments, std::size_t count,
                                const DialogOutputs& outputs, std::size_t threads,
                                const std::function<void()>& after_each) {
  if (count == 0) return true;
  threads = std::min(threads, count);
  std::unique_ptr<DialogWork> work;
  std::unique_ptr<ReadAheadScheduler> scheduler;
  try {
    work = std::make_unique<DialogWork>(arguments, outputs, reader, threads, ReadAheadScheduler::place_count(threads));
    scheduler = std::make_unique<ReadAheadScheduler>(*work, count, threads);
  } catch (const std::bad_alloc&) {
    // Without memory for the window, the shaders are read one after the
    // other, on this thread alone.
    return write_dialog_scripts(reader, arguments, count, outputs, after_each);
  }
  bool all_read = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!scheduler->write_next()) all_read = false;
    after_each();
  }
  return all_read;
}
