// Shaders read ahead on worker threads and written in command-line order,
// over an interface of what reading and writing a shader is (ShaderWork), so
// that the rule of who reads what, and when, can be driven without files.
//
// The module rule.  Loading and unloading a shader module runs the module's
// own code, which may print, change the current directory or the
// environment, or end the process.  So a module is only looked up ahead; it
// is loaded at its turn, on the writer's thread, once every output written
// before it is handed to the system, so that a module that crashes loses
// nothing and what it prints comes where a serial run prints it.  Look-ups
// go on meanwhile: the reading threads never read the environment but search
// with the setting that the writer published after the last module (the
// current directory's identity and the search variables), and each read
// records the generation of that setting.  After each module (and between
// its load and its unload) the writer publishes the setting anew; a
// generation that moved means that the module changed what look-ups depend
// on, or did while a look-up ran, and every shader read under an earlier
// generation is read again at its turn, as the serial run would read it.
// The other threads start only once the writer's thread looked up a shader
// that is not a module, and sleep over a run of modules: modules gain
// nothing from reading ahead.
#ifndef ZAVEDO_READ_AHEAD_SCHEDULER_H
#define ZAVEDO_READ_AHEAD_SCHEDULER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// What reading a shader ahead left in its place.
enum class ReadOutcome {
  ready,         // read: to be put at its turn
  module_found,  // a shader module, found: written at its turn by the module rule
  handed_back,   // could not be read on that thread (descriptors, the budget): read again at its turn
  lost,          // could not be read for want of memory: read again at its turn, else put as lost
};

// What a read leaves in its place.
struct ReadResult {
  ReadOutcome outcome = ReadOutcome::ready;
  std::size_t bytes = 0;  // memory the place holds until it is put (the reservation is replaced by it)
};

class ReadAheadScheduler;

// What a reading thread reads one shader with, besides its lane.
class ReadContext {
 public:
  ReadContext(ReadAheadScheduler& scheduler, std::size_t index, bool writer)
      : scheduler_(scheduler), index_(index), writer_(writer) {}

  // Waits until the window's budget has room for `bytes` more, the memory a
  // script about to be rendered will take.  The head of the window and a
  // window holding nothing never wait.  False, without waiting, on the
  // writer's thread reading ahead of its head while the budget has no room:
  // only its own writing would make room, so the place is to be handed
  // back, and read again at its turn.
  bool reserve(std::size_t bytes);
  // Tells that the look-up found a shader that is not a module, which
  // starts the workers when the writer's thread found it.
  void found_a_non_module();

 private:
  ReadAheadScheduler& scheduler_;
  const std::size_t index_;
  const bool writer_;
};

// What the scheduler reads and writes with.  Lane 0 is the writer's thread,
// lanes 1 to threads - 1 the workers'; place p is the scheduler's place p,
// whose content the work keeps.  A place's content belongs to the thread that
// holds the place (reading or writing it), so the work needs no lock of its
// own for it.
class ShaderWork {
 public:
  virtual ~ShaderWork() = default;

  // On lane `lane`'s thread: looks shader `index` up with the published
  // setting and, unless it is a shader module, loads it into place `place`,
  // reserving what its script will take before rendering it (handing the
  // place back when the reservation is refused).  Tells the context when the
  // look-up found a shader that is not a module, before loading it.  A want
  // of memory gives `lost`, with the place and the lane left empty.
  virtual ReadResult read(std::size_t lane, std::size_t index, std::size_t place, ReadContext& context) = 0;
  // On the writer's thread, at its turn: writes what stands for a shader
  // that could not be read for want of memory, even on the writer's thread,
  // and empties place `place`.  False.
  virtual bool put_lost(std::size_t place) = 0;
  // On the writer's thread: drops what place `place` holds, to be read again.
  virtual void forget(std::size_t place) = 0;
  // On the writer's thread, at its turn, with every output handed to the
  // system: loads the module found for place `place` and writes it, as put()
  // does, publishing the setting once between the module's load and its
  // unload.
  virtual bool write_module(std::size_t place) = 0;
  // On the writer's thread, at its turn: writes what place `place` holds and
  // empties it.  False when the shader was lost.
  virtual bool put(std::size_t place) = 0;
  // On the writer's thread: publishes the setting that look-ups depend on for
  // the reads that follow, and gives its generation, which moves when the
  // setting changed since the last publication.
  virtual unsigned long publish_search_setting() = 0;
  // On the writer's thread: hands every output to the system.
  virtual void flush_outputs() = 0;
};

// A place's state.  A shader's place is taken in command-line order, read by
// one reading thread, then written by the writer at its turn and freed.
enum class PlaceState {
  free,     // holds no shader
  reading,  // taken by a reading thread, which owns its content
  ready,    // read, waiting for its turn
  writing,  // the head of the window, owned by the writer
};

class ReadAheadScheduler {
 public:
  // Places in the window for each reading thread.  While the shader at the
  // head of the window is still being read, by a thread that met a large
  // file or that the system set aside for a while, the other threads fill
  // the rest of the window and then wait.  On a busy machine 16 per thread
  // ran 8 threads a fifth faster than 4 per thread.
  static constexpr std::size_t places_per_thread = 16;

  // The memory the places waiting for their turn may hold: rendered scripts,
  // and the readers kept with the modules found ahead.  zavedo's peak memory
  // stays within 64 MiB over a serial run's: this budget, as much again in
  // readers kept for reuse, and each thread's own buffers.  16 MiB still holds
  // a full window of ordinary scripts (a few KiB to 100 KiB each): it binds
  // only on large shaders.  The head of the window is always read, so a
  // script larger than the budget is read alone.
  static constexpr std::size_t byte_budget = std::size_t{16} << 20;

  // Reads `count` shaders on up to `threads` threads; the `threads` - 1
  // workers start as the module rule says (fewer when the system gives no
  // more threads).
  ReadAheadScheduler(ShaderWork& work, std::size_t count, std::size_t threads,
                     std::size_t places_per_thread = ReadAheadScheduler::places_per_thread,
                     std::size_t byte_budget = ReadAheadScheduler::byte_budget);
  ~ReadAheadScheduler();
  ReadAheadScheduler(const ReadAheadScheduler&) = delete;
  ReadAheadScheduler& operator=(const ReadAheadScheduler&) = delete;

  // The places of the window for `threads` reading threads, and so those
  // the work is to hold.
  static std::size_t place_count(std::size_t threads,
                                 std::size_t places_per_thread = ReadAheadScheduler::places_per_thread) {
    return places_per_thread * (threads > 0 ? threads : 1);
  }

  // Reading threads started, the writer's included.
  std::size_t threads() const { return workers_.size() + 1; }

  // Writes the next shader once it is read; false when its file was found
  // but could not be read.
  bool write_next();

 private:
  friend class ReadContext;

  struct Place {
    PlaceState state = PlaceState::free;
    ReadResult result;
    unsigned long searched_under = 0;  // the generation of the setting it was read with
    std::size_t reserved = 0;          // bytes reserved while reading
  };

  // The scheduling rule, under mutex_.  Invariant: next_write_ <= next_take_
  // <= min(count_, next_write_ + places); the places of shaders next_write_
  // to next_take_ - 1 are reading, ready or (the head) writing, every other
  // place is free; bytes_held_ is what the reading places reserved and the
  // ready places hold.
  //
  // A shader may be taken when the window has room for it: it is the head,
  // or within the window and the budget.
  bool window_has_room() const;
  // A worker takes one when the window has room, unless the last shaders
  // read were a run of modules: the workers then sleep until the writer
  // reads a shader of another kind.
  bool may_take() const;
  // Modules read one after the other, after which the workers sleep.
  static constexpr std::size_t module_run = 8;

  // The writer reads ahead itself when its head is not taken yet, or when
  // every worker is busy: idle workers would read faster than a writer that
  // must also write.
  bool writer_reads() const;
  // Idle workers are woken where more reading is wanted: one whenever the
  // writer waits for its head (the readers fall behind), and two more at
  // each shader written while half the window and half the budget are free,
  // not at every place: each wake-up costs more than looking up a small
  // shader.  An awake worker goes on taking shaders by itself, so a writer
  // that writes fast soon has them all awake, and one slowed by modules
  // wakes only those it keeps busy.
  static constexpr int woken_together = 2;
  bool wake_a_worker() const;
  bool wake_more_workers() const;
  // A reading thread may render a script of `bytes` for shader `index`.
  bool room_for(std::size_t index, std::size_t bytes) const;

  bool reserve(std::size_t index, std::size_t bytes, bool writer);
  void start_workers();
  void work_on(std::size_t lane);
  std::size_t take();
  void read_into(std::size_t lane, std::size_t index, bool last_chance);
  bool read_again(const Place& head) const;
  void finish_reading(std::size_t index);
  void wait_for_turn(std::unique_lock<std::mutex>& lock);
  bool write_module(std::size_t place);
  void check_invariant() const;

  std::size_t place_of(std::size_t index) const { return index % places_.size(); }

  ShaderWork& work_;
  const std::size_t count_;
  const std::size_t byte_budget_;
  std::vector<Place> places_;                     // shader i is read into places_[i % size]
  std::atomic<unsigned long> search_generation_;  // of the setting published last; written by the writer

  mutable std::mutex mutex_;              // guards what follows and hands each place over
  std::condition_variable wake_workers_;  // shaders to take, or the end
  std::condition_variable wake_writer_;   // its head is read
  std::condition_variable room_;          // the budget has room again, or the head moved
  std::size_t reserving_ = 0;             // workers waiting in reserve()
  std::size_t next_take_ = 0;             // the next shader to be taken
  std::size_t next_write_ = 0;            // the head: the next shader to write
  std::size_t bytes_held_ = 0;            // what the taken places hold
  std::size_t idle_ = 0;                  // workers waiting for a shader to take
  std::size_t modules_in_a_row_ = 0;      // modules among the last shaders read, since another kind
  bool stopping_ = false;                 // the workers are to end

  const std::size_t threads_wanted_;  // the writer's and the workers'
  bool workers_started_ = false;      // on the writer's thread only

  std::vector<std::thread> workers_;
};

#endif  // ZAVEDO_READ_AHEAD_SCHEDULER_H
