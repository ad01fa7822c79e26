// Shaders read ahead on worker threads and written in command-line order,
// over an interface of what reading and writing a shader is (ShaderWork), so
// that the rule of who reads what, and when, can be driven without files.
#ifndef ZAVEDO_READ_AHEAD_SCHEDULER_H
#define ZAVEDO_READ_AHEAD_SCHEDULER_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "tool/module_gate.h"

// What reading a shader ahead left in its place.
enum class ReadOutcome {
  read,          // ready to be put
  module_found,  // a shader module: loaded at its turn, on the writer's thread
  handed_back,   // could not be read on that thread (memory, descriptors): the writer reads it at its turn
  unread,        // could not be read even on the writer's thread: put as lost
};

struct ReadTaken {
  ReadOutcome outcome = ReadOutcome::read;
  std::size_t bytes = 0;  // memory the place holds until it is put (the reservation is replaced by it)
};

class ReadAheadScheduler;

// What a reading thread reads one shader with, besides its lane.
class ReadContext {
 public:
  ReadContext(ReadAheadScheduler& scheduler, ModuleGate& gate, std::size_t index, bool writer)
      : hold(gate), scheduler_(scheduler), index_(index), writer_(writer) {}

  // Keeps module code from running; given back once the look-up and the
  // opening are done.
  SharedHold hold;
  // Waits until the window's budget has room for `bytes` more, the memory a
  // script about to be rendered will take.  The head of the window and a
  // window holding nothing never wait.  False, without waiting, on the
  // writer's thread reading ahead of its head while the budget has no room:
  // only its own writing would make room, so the place is to be handed
  // back, and read again at its turn.
  bool reserve(std::size_t bytes);
  // Tells that the look-up found a shader that is not a module.  The workers
  // start once the writer's thread found one: a run of modules only, each
  // loaded at its turn on the writer's thread, starts none.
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

  // Before the threads start: makes what lane `lane` reads with; false when
  // it cannot (the lane, and those after it, are left out).
  virtual bool make_lane(std::size_t lane) = 0;
  // On lane `lane`'s thread: looks shader `index` up and, unless it is a
  // shader module, loads it into place `place`, reserving what its script
  // will take before rendering it (handing the place back when the
  // reservation is refused).  Tells the context when the look-up found a
  // shader that is not a module, before loading it.  Throws std::bad_alloc
  // when it runs out of memory, with its lane left as it was before.
  virtual ReadTaken read(std::size_t lane, std::size_t index, std::size_t place, ReadContext& context) = 0;
  // On the writer's thread, at its turn: writes what stands for a shader
  // that could not be read for want of memory, even on the writer's thread,
  // and empties place `place`.  False.
  virtual bool put_unread(std::size_t place) = 0;
  // On the writer's thread: drops what place `place` holds, to be read again.
  virtual void forget(std::size_t place) = 0;
  // On the writer's thread, at its turn, with every output handed to the
  // system first and the gate held alone: loads the module found for place
  // `place` and writes it, as put() does.
  virtual bool write_module(std::size_t place) = 0;
  // On the writer's thread, at its turn: writes what place `place` holds and
  // empties it.  False when the shader's file was found but could not be read.
  virtual bool put(std::size_t place) = 0;
  // On the writer's thread: a count that changes when what look-ups depend on
  // changed since the last call.
  virtual unsigned long search_generation() = 0;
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

  // Reads `count` shaders on up to `threads` threads.  The `threads` - 1
  // workers start once the writer's thread looked up a shader that is not a
  // module (fewer when the work cannot make a lane or the system gives no
  // more threads): each thread started costs more than loading a module,
  // which only the writer does.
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
    ReadTaken taken;
    unsigned long looked_up_in = 0;  // the look-up epoch it was read in
    std::size_t reserved = 0;        // bytes reserved while reading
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
  // read were a run of modules: each loads at its turn on the writer's
  // thread, a worker's look-ups would only meet the gate held for them, and
  // the workers sleep until the writer reads a shader of another kind.
  bool may_take() const;
  // Modules read one after the other, after which the workers sleep.
  static constexpr std::size_t module_run = 8;

  // The writer reads ahead itself when its head is not taken yet, or when
  // every worker is busy: idle workers would read faster than a writer that
  // must also write.
  bool writer_reads() const;
  // Idle workers are woken where more reading is wanted: one whenever the
  // writer waits for its head (the readers fall behind), and all of them
  // once half the window and half the budget are free again, not at every
  // place: each wake-up costs more than looking up
  // a small shader.  An awake worker goes on taking shaders by itself.
  bool wake_a_worker() const;
  bool wake_every_worker() const;
  // A reading thread may render a script of `bytes` for shader `index`.
  bool room_for(std::size_t index, std::size_t bytes) const;

  bool reserve(std::size_t index, std::size_t bytes, bool writer);
  void start_workers();
  void work_on(std::size_t lane);
  std::size_t take();
  void read_into(std::size_t lane, std::size_t index, bool last_chance);
  void finish_reading(std::size_t index);
  void wait_for_turn(std::unique_lock<std::mutex>& lock);
  bool write_module(std::size_t place);
  void check_invariant() const;

  std::size_t place_of(std::size_t index) const { return index % places_.size(); }

  ShaderWork& work_;
  const std::size_t count_;
  const std::size_t byte_budget_;
  std::vector<Place> places_;   // shader i is read into places_[i % size]
  ModuleGate gate_;             // shared by look-ups, held alone around module code
  unsigned long lookup_epoch_;  // changed under gate_ held alone, when a module changed what look-ups read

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
