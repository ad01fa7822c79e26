// The shaders are taken in command-line order, at most a window of them
// ahead of the one being written, each read into the window's place for it;
// the writing thread writes them in the same order.  The writer reads too:
// its next shader when no one has taken it yet, and further ones while every
// worker is busy.  One mutex guards the counters and hands each place from
// its reader to the writer and back.
//
// Loading a shader module runs the module's initialisation code, and
// unloading it its finalisation code; either may change the current
// directory or the environment, which the lookups read.  So the writer holds
// the workers still while it loads a module, and when the current directory
// or ZARNSHADERS or SHADERS changed, it forgets every shader read ahead: they
// are read again, under the new setting, as a serial run would have.
#include "tool/read_ahead.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tool/listings.h"
#include "tool/shader_arguments.h"

namespace {

// Shaders in the window for each reading thread.  While the shader at the
// head of the window is still being read, by a thread that met a large file
// or that the system set aside for a while, the other threads fill the rest
// of the window and then wait.  On a busy machine 16 per thread ran 8
// threads a fifth faster than 4 per thread, for 2 MiB more memory.
constexpr std::size_t window_per_thread = 16;

// A place's script text that grew past this is given back once written, so
// that a few large shaders do not hold their memory for the rest of the run.
constexpr std::size_t kept_script_capacity = 1 << 18;

// One shader of the window: what its reader made of it, kept until its turn.
struct Reading {
  std::string name;                   // the argument without ".slc"
  bool ready = false;                 // read, waiting for its turn
  bool module = false;                // found as a shader module, which is loaded at its turn
  bool read = true;                   // false: its file was found but could not be read
  ArgType kind = ARG_TYPE_UNKNOWN;    // the kind, after a successful load
  std::vector<std::string> messages;  // the reader's messages, each as it would have printed it
  std::string script;                 // the dialog script, for a kind that has an output

  void clear() {
    ready = false;
    module = false;
    read = true;
    kind = ARG_TYPE_UNKNOWN;
    messages.clear();
    if (script.capacity() > kept_script_capacity) {
      std::string().swap(script);
    } else {
      script.clear();
    }
  }
};

// What one thread reads with.  The dialog script is put together in the
// thread's own buffer, which stays in its cache, and handed over to the
// window in one copy: put together piece by piece in the window's place,
// whose memory another thread read last, it cost a cache miss every few
// pieces.
struct OwnReader {
  OwnReader() : reader(slc_reader_new()) {
    if (reader == nullptr) return;
    slc_reader_set_message_callback(reader, &OwnReader::keep, this);
    apply_listing_setting(reader);
  }
  ~OwnReader() { slc_reader_free(reader); }
  OwnReader(const OwnReader&) = delete;
  OwnReader& operator=(const OwnReader&) = delete;

  // Each message is kept apart, to be written with a call of its own, as the
  // reader writes it.
  static void keep(void* user, const char* message) { static_cast<OwnReader*>(user)->messages->emplace_back(message); }

  slc_reader* const reader;                      // gives its messages to keep(); null when out of memory
  std::vector<std::string>* messages = nullptr;  // where the messages of the current load go
  std::string text;                              // the dialog script, handed to the window by swapping
  ScriptOutput script{text};                     // puts it together in its buffer and hands it to `text`
};

// What the lookups depend on besides the file system: the current directory
// and the search-path variables.
struct LookupSetting {
  bool directory_known = false;  // "." could be examined
  dev_t device = 0;              // the current directory's device and inode
  ino_t inode = 0;
  std::optional<std::string> zarnshaders;
  std::optional<std::string> shaders;

  bool operator==(const LookupSetting&) const = default;
};

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

LookupSetting current_lookup_setting() {
  LookupSetting setting;
  struct stat here;
  setting.directory_known = stat(".", &here) == 0;
  if (setting.directory_known) {
    setting.device = here.st_dev;
    setting.inode = here.st_ino;
  }
  setting.zarnshaders = variable("ZARNSHADERS");
  setting.shaders = variable("SHADERS");
  return setting;
}

class ReadAhead {
 public:
  // Starts `threads` - 1 workers; the writer is the last reading thread.
  ReadAhead(char* const* arguments, std::size_t count, const DialogOutputs& outputs, std::size_t threads);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Writes the next shader, once it is read; false when its file was found
  // but could not be read.
  bool write_next();

 private:
  void work(OwnReader& own);
  void wait_for_turn(std::unique_lock<std::mutex>& lock, const Reading& next);
  void read(OwnReader& own, std::size_t index, Reading& reading) const;
  void write_read(const Reading& reading) const;
  bool write_module(const Reading& reading);
  void forget_read_ahead();

  Reading& place_of(std::size_t index) { return window_[index % window_.size()]; }
  bool can_take() const { return !paused_ && next_take_ < count_ && next_take_ < next_write_ + window_.size(); }

  char* const* const arguments_;  // the shader arguments, in command-line order
  const std::size_t count_;       // how many there are
  const DialogOutputs& outputs_;
  std::vector<Reading> window_;  // shader i is read into window_[i % size]
  OwnReader own_;                // the writer's; without a reader, it writes serially

  std::mutex mutex_;                      // guards what follows and hands each Reading over
  std::condition_variable wake_workers_;  // shaders to take, the end of a pause, the end
  std::condition_variable wake_writer_;   // its next shader is read, or every worker is still
  std::size_t next_take_ = 0;             // the next shader to be taken
  std::size_t next_write_ = 0;            // the next shader to write; changed by the writer only
  std::size_t busy_ = 0;                  // workers reading a shader now
  std::size_t idle_ = 0;                  // workers waiting for a shader to take
  bool paused_ = false;                   // the writer loads a module: take nothing
  bool stopping_ = false;                 // the workers are to end

  std::vector<std::unique_ptr<OwnReader>> readers_;  // the workers'
  std::vector<std::thread> workers_;
};

ReadAhead::ReadAhead(char* const* arguments, std::size_t count, const DialogOutputs& outputs, std::size_t threads)
    : arguments_(arguments), count_(count), outputs_(outputs), window_(window_per_thread * threads) {
  // Each worker's reader is in place before its thread starts, and nothing
  // that runs after the first start may throw out of here: no memory or no
  // thread for one more worker only means fewer of them.
  readers_.reserve(threads);
  workers_.reserve(threads);
  for (std::size_t i = 1; i < threads && own_.reader != nullptr; ++i) {
    try {
      readers_.push_back(std::make_unique<OwnReader>());
      if (readers_.back()->reader == nullptr) {
        readers_.pop_back();
        break;
      }
      workers_.emplace_back(&ReadAhead::work, this, std::ref(*readers_.back()));
    } catch (const std::exception&) {
      if (readers_.size() > workers_.size()) readers_.pop_back();
      break;
    }
  }
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_workers_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ReadAhead::work(OwnReader& own) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_workers_.wait(lock, [this] { return stopping_ || can_take(); });
    --idle_;
    if (stopping_) return;
    const std::size_t index = next_take_++;
    ++busy_;
    lock.unlock();
    Reading& reading = place_of(index);
    read(own, index, reading);
    lock.lock();
    --busy_;
    reading.ready = true;
    if (index == next_write_ || (paused_ && busy_ == 0)) wake_writer_.notify_one();
  }
}

// A text file is read and its dialog script written into the Reading; a
// module is only found.
void ReadAhead::read(OwnReader& own, std::size_t index, Reading& reading) const {
  slc_reader* reader = own.reader;
  own.messages = &reading.messages;
  reading.name = shader_name_of(arguments_[index]);
  const int found = slc_reader_find(reader, reading.name.c_str());
  reading.module = found == SLC_FOUND_MODULE;
  if (!reading.module) {
    const bool loaded = found == SLC_FOUND_TEXT && slc_reader_load_found(reader) == 0;
    reading.kind = loaded ? slc_reader_shader_type(reader) : ARG_TYPE_UNKNOWN;
    reading.read = loaded || slc_reader_reason(reader) != SLC_REASON_READ_FAILED;
    if (output_for_kind(reading.kind, outputs_) != nullptr) {
      put_dialog_script(
          own.script, reading.name, slc_reader_arg_count(reader),
          [reader](int position) -> const SHADER_ARG& { return *slc_reader_arg_by_index(reader, position); });
      own.script.flush();
      reading.script.swap(own.text);
      own.text.clear();
    }
  }
  slc_reader_release(reader);
}

// Until `next` is read: reads it itself when no one has taken it yet, and
// reads further shaders while every worker is busy; when workers are idle, the
// writer is what holds the run up, and it only waits.
void ReadAhead::wait_for_turn(std::unique_lock<std::mutex>& lock, const Reading& next) {
  while (!next.ready) {
    if (!can_take() || (next_take_ > next_write_ && idle_ > 0)) {
      wake_writer_.wait(lock);
      continue;
    }
    const std::size_t index = next_take_++;
    lock.unlock();
    Reading& reading = place_of(index);
    read(own_, index, reading);
    lock.lock();
    reading.ready = true;
  }
}

bool ReadAhead::write_next() {
  if (own_.reader == nullptr) return write_dialog_script(shader_name_of(arguments_[next_write_++]).c_str(), outputs_);
  Reading& reading = place_of(next_write_);
  {
    std::unique_lock lock(mutex_);
    wait_for_turn(lock, reading);
  }
  bool read = reading.read;
  if (reading.module) {
    read = write_module(reading);
  } else {
    write_read(reading);
  }
  reading.clear();
  std::lock_guard lock(mutex_);
  ++next_write_;
  // Idle workers are woken once half the window is free, not for every
  // place: each wake-up costs more than reading a small shader.
  if (idle_ > 0 && next_take_ < count_ && next_take_ - next_write_ <= window_.size() / 2) wake_workers_.notify_all();
  return read;
}

// In the order the reader and write_dialog_script() write when loading.
void ReadAhead::write_read(const Reading& reading) const {
  for (const std::string& message : reading.messages) std::fwrite(message.data(), 1, message.size(), stderr);
  put_progress_line(outputs_, reading.name, reading.kind);
  ScriptOutput* out = output_for_kind(reading.kind, outputs_);
  if (out != nullptr) *out << std::string_view(reading.script);
}

bool ReadAhead::write_module(const Reading& reading) {
  {
    std::unique_lock lock(mutex_);
    paused_ = true;
    wake_writer_.wait(lock, [this] { return busy_ == 0; });
  }
  const LookupSetting before = current_lookup_setting();
  const bool read = write_dialog_script(reading.name.c_str(), outputs_);
  const bool changed = current_lookup_setting() != before;
  {
    std::lock_guard lock(mutex_);
    if (changed) forget_read_ahead();
    paused_ = false;
  }
  wake_workers_.notify_all();
  return read;
}

// With the workers still: every shader after the one being written is to be read again.
void ReadAhead::forget_read_ahead() {
  for (std::size_t index = next_write_ + 1; index < next_take_; ++index) place_of(index).clear();
  next_take_ = next_write_ + 1;
}

}  // namespace

bool write_dialog_scripts_ahead(char* const* arguments, std::size_t count, const DialogOutputs& outputs, int threads,
                                const std::function<void()>& after_each) {
  if (count == 0) return true;
  ReadAhead ahead(arguments, count, outputs, std::min(static_cast<std::size_t>(threads), count));
  bool all_read = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (!ahead.write_next()) all_read = false;
    after_each();
  }
  return all_read;
}
