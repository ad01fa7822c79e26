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

// What a reader kept with a module found ahead holds, about, once it has
// loaded shaders: its argument records, its input block and texts, and its
// script buffer.  An estimate, charged against the window's budget for each
// module place; readers of ordinary shaders held some 200 KiB here.
constexpr std::size_t module_place_bytes_estimate = std::size_t{256} << 10;

// What a dialog script takes, about: a parm block per argument (a matrix's
// comes to some 270 bytes) and the header, which names the shader four times.
std::size_t script_estimate(std::size_t name_length, int arguments) {
  constexpr std::size_t per_argument = 300;
  constexpr std::size_t header = 200;
  return header + 4 * name_length + per_argument * static_cast<std::size_t>(std::max(arguments, 0));
}

// Readers for the lanes that gave theirs to a module place, and those given
// back once the module is written.  It owns every reader it made.  Its
// readers search with the published setting.
class ReaderPool {
 public:
  explicit ReaderPool(SlcListingMode listing_mode) : listing_mode_(listing_mode) {}

  // A free reader, or a new one; null, or std::bad_alloc, when out of memory.
  ScriptReader* take() {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      ScriptReader* reader = free_.back();
      free_.pop_back();
      return reader;
    }
    auto made = std::make_unique<ScriptReader>(listing_mode_);
    if (!made->usable()) return nullptr;
    slc_reader_use_published_setting(made->reader(), 1);
    free_.reserve(owned_.size() + 2);  // room for every reader, the caller's included
    owned_.push_back(std::move(made));
    return owned_.back().get();
  }

  // `reader`, released, is free again (it may be the caller's, which the
  // pool does not own).
  void give(ScriptReader* reader) {
    std::lock_guard lock(mutex_);
    free_.push_back(reader);  // never allocates: room for every reader is reserved
  }

 private:
  const SlcListingMode listing_mode_;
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

  // Keeps `text`'s room when it is large, and when there is room to keep it.
  void give(std::string& text) {
    if (text.capacity() <= kept_script_capacity) return;
    text.clear();
    std::lock_guard lock(mutex_);
    if (free_.size() < free_.capacity()) {
      free_.push_back(std::move(text));  // never allocates
    } else {
      std::string().swap(text);
    }
  }

  // Room for `count` buffers, made before the first is kept.
  void reserve(std::size_t count) { free_.reserve(count); }

 private:
  std::mutex mutex_;
  std::vector<std::string> free_;
};

// One place of the window.
struct ShaderPlace {
  ShaderResult result;
  ScriptReader* module_reader = nullptr;  // the reader that found a module, until it is written
};

// Renders a text shader's script into its reader's own buffer, once the
// window has room for it.  A worker whose load failed for want of a
// resource, or whose script finds no room, hands the place back instead.
class WindowTarget {
 public:
  WindowTarget(const DialogOutputs& outputs, LargeBuffers& large_scripts, ReadContext& context, bool on_worker)
      : outputs_(outputs), large_scripts_(large_scripts), context_(context), on_worker_(on_worker) {}

  ScriptOutput* operator()(ScriptReader& reader, const ShaderResult& result, bool loaded) {
    if (!loaded) {
      handed_back = on_worker_ && failed_for_a_resource(reader.reader());
      return nullptr;
    }
    if (output_for_kind(result.kind, outputs_) == nullptr) return nullptr;
    const std::size_t estimate = script_estimate(result.name.size(), slc_reader_arg_count(reader.reader()));
    // An ordinary script counts once it is read: a reservation for each
    // would cost one more turn of the scheduler's lock.
    if (estimate > kept_script_capacity) {
      if (!context_.reserve(estimate)) {
        handed_back = true;
        return nullptr;
      }
      reader.use_buffer(large_scripts_.take(estimate));
    }
    return &reader.own_script();
  }

  bool handed_back = false;  // the place is to be read again at its turn

 private:
  const DialogOutputs& outputs_;
  LargeBuffers& large_scripts_;
  ReadContext& context_;
  const bool on_worker_;
};

class DialogWork final : public ShaderWork {
 public:
  DialogWork(char* const* arguments, const DialogOutputs& outputs, ScriptReader& writer_reader, std::size_t threads,
             std::size_t places, SlcListingMode listing_mode)
      : arguments_(arguments),
        outputs_(outputs),
        writer_reader_(writer_reader),
        places_(places),
        lanes_(threads, nullptr),
        pool_(listing_mode) {
    lanes_[0] = &writer_reader;
    large_scripts_.reserve(places + threads);
    slc_reader_use_published_setting(writer_reader.reader(), 1);
  }
  ~DialogWork() override { slc_reader_use_published_setting(writer_reader_.reader(), 0); }
  DialogWork(const DialogWork&) = delete;
  DialogWork& operator=(const DialogWork&) = delete;

  ReadResult read(std::size_t lane, std::size_t index, std::size_t place, ReadContext& context) override {
    ShaderPlace& slot = places_[place];
    slot.result.start(shader_name_in(arguments_[index]));
    // A lane gets its reader at its first read, and a new one after it
    // gave its own to a module place.
    ScriptReader*& reader = lanes_[lane];
    if (reader == nullptr && (!guard_shader_step(slot.result, [&] { reader = pool_.take(); }) || reader == nullptr)) {
      return {ReadOutcome::lost, 0};
    }
    if (find_shader(*reader, slot.result) == SLC_FOUND_MODULE) {
      // The reader goes with the place, which loads what it found at its turn.
      slot.module_reader = std::exchange(reader, nullptr);
      return {ReadOutcome::module_found, module_place_bytes_estimate};
    }
    if (!slot.result.out_of_memory) context.found_a_non_module();
    WindowTarget window(outputs_, large_scripts_, context, lane != 0);
    load_and_render(*reader, slot.result, window);
    slc_reader_release(reader->reader());
    if (slot.result.out_of_memory) return {ReadOutcome::lost, 0};
    if (window.handed_back) {
      forget(place);
      return {ReadOutcome::handed_back, 0};
    }
    return {ReadOutcome::ready, slot.result.script.capacity()};
  }

  bool put_lost(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    slot.result.lose_to_out_of_memory();
    return put_result(slot.result, outputs_);
  }

  void forget(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    large_scripts_.give(slot.result.script);
    slot.result.start(slot.result.name);
    give_back_module_reader(slot);
  }

  bool write_module(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    load_and_render(*slot.module_reader, slot.result, into_files(outputs_));
    // The module's initialisation code ran: what it changed shows in the
    // generation even when its finalisation code changes it back.
    slc_publish_search_setting();
    const bool put = put_result(slot.result, outputs_);
    give_back_module_reader(slot);
    return put;
  }

  bool put(std::size_t place) override {
    ShaderPlace& slot = places_[place];
    const bool put = put_result(slot.result, outputs_);
    large_scripts_.give(slot.result.script);
    return put;
  }

  unsigned long publish_search_setting() override { return slc_publish_search_setting(); }

  void flush_outputs() override { ::flush_outputs(outputs_); }

 private:
  void give_back_module_reader(ShaderPlace& slot) {
    if (slot.module_reader == nullptr) return;
    slc_reader_release(slot.module_reader->reader());
    pool_.give(std::exchange(slot.module_reader, nullptr));
  }

  char* const* const arguments_;
  const DialogOutputs& outputs_;
  ScriptReader& writer_reader_;
  std::vector<ShaderPlace> places_;
  std::vector<ScriptReader*> lanes_;  // each lane's reader, used by its thread only; null until it gets one
  ReaderPool pool_;
  LargeBuffers large_scripts_;
};

}  // namespace

bool write_dialog_scripts_ahead(ScriptReader& reader, char* const* arguments, std::size_t count,
                                const DialogOutputs& outputs, const ReadAheadSettings& settings,
                                const std::function<void()>& after_each) {
  if (count == 0) return true;
  const std::size_t threads = std::min(settings.threads, count);
  std::unique_ptr<DialogWork> work;
  std::unique_ptr<ReadAheadScheduler> scheduler;
  try {
    work = std::make_unique<DialogWork>(arguments, outputs, reader, threads, ReadAheadScheduler::place_count(threads),
                                        settings.listing_mode);
    scheduler = std::make_unique<ReadAheadScheduler>(*work, count, threads);
  } catch (const std::bad_alloc&) {
    // Without memory for the window, the shaders are read one after the
    // other, on this thread alone, whose reader searches with the live
    // setting again once the work is gone.
    work.reset();
    return write_dialog_scripts(reader, arguments, count, outputs, after_each);
  }
  bool all_read = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!scheduler->write_next()) all_read = false;
    after_each();
  }
  return all_read;
}
