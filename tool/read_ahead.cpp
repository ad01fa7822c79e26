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
    free_.push_back(std::move(text));
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// One place of the window.
struct ShaderPlace {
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
    if (reader == nullptr) return {ReadOutcome::handed_back, 0};
    ShaderPlace& slot = places_[place];
    slot.result.name = shader_name_of(arguments_[index]);
    if (find_for_script(*reader, slot.result) == SLC_FOUND_MODULE) {
      context.hold.release();
      slot.module_reader = std::exchange(reader, pool_.take());
      return {ReadOutcome::module_found, kept_reader_bytes};
    }
    // Opening by an absolute path does not depend on the current directory:
    // only a relative one is opened, and so read, under the hold.
    if (is_absolute(slc_reader_found_path(reader->reader()))) context.hold.release();
    const bool loaded = load_found_for_script(*reader, slot.result);
    context.hold.release();
    if (loaded && output_for_kind(slot.result.kind, outputs_) != nullptr) {
      const std::size_t estimate = script_estimate(slot.result.name.size(), slc_reader_arg_count(reader->reader()));
      // An ordinary script counts once it is read: a reservation for each
      // would cost one more turn of the scheduler's lock.
      if (estimate > kept_script_capacity) {
        context.reserve(estimate);
        reader->use_buffer(large_scripts_.take(estimate));
      }
      render_for_script(*reader, reader->own_scripts(outputs_), slot.result);
      reader->take_script(slot.result);
    }
    slc_reader_release(reader->reader());
    return {ReadOutcome::read, slot.result.script.capacity()};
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
    if (load_found_for_script(reader, slot.result)) render_for_script(reader, outputs_, slot.result);
    const bool read = put_result(slot.result, outputs_);
    give_back_module_reader(slot);
    slot.result.clear();
    return read;
  }

  bool put(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    const bool read = put_result(slot.result, outputs_);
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
  DialogWork work(arguments, outputs, reader, threads, ReadAheadScheduler::places_per_thread * threads);
  ReadAheadScheduler scheduler(work, count, threads);
  bool all_read = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!scheduler.write_next()) all_read = false;
    after_each();
  }
  return all_read;
}
