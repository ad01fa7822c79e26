// The read-ahead's scheduler driven through a work of its own: shaders that
// are text or modules, slow, failing or large, without files or processes.
#include "tool/read_ahead_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

enum class Kind {
  text,
  module,
  changing_module,           // changes what look-ups read when it loads
  passing_module,            // changes what look-ups read while loaded, and back when unloaded
  failing,                   // its file cannot be read
  out_of_memory_on_workers,  // its read runs out of memory, but on the writer's thread
  out_of_memory,             // its read runs out of memory on every thread
};

struct Shader {
  Kind kind = Kind::text;
  std::size_t bytes = 100;         // what its script takes
  bool slow = false;               // its read waits until every other shader of its window is read
  bool across_the_module = false;  // its read on a worker, begun before the module loads, ends once it is written
  std::chrono::microseconds read_time{0};
};

// What a place holds: which shader, read under which setting.
struct Slot {
  std::size_t index = 0;
  int setting = 0;
  bool filled = false;
};

// The setting that look-ups read is a number: 0 at the start, changed by the
// changing modules.  Each read notes the setting it read, and each put checks
// it against the setting in force at the shader's turn, the serial run's.
class FakeWork final : public ShaderWork {
 public:
  FakeWork(std::vector<Shader> shaders, std::size_t places) : shaders_(std::move(shaders)), slots_(places) {
    reads_.assign(shaders_.size(), 0);
    out_of_memory_reads_.assign(shaders_.size(), 0);
  }

  ReadResult read(std::size_t lane, std::size_t index, std::size_t place, ReadContext& context) override {
    const Shader& shader = shaders_[index];
    slots_[place] = {index, setting_.load(), true};
    if (shader.kind == Kind::out_of_memory || (shader.kind == Kind::out_of_memory_on_workers && lane != 0)) {
      std::lock_guard lock(mutex_);
      ++out_of_memory_reads_[index];
      slots_[place].filled = false;
      return {ReadOutcome::lost, 0};
    }
    const bool module = is_module(shader.kind);
    if (!module) context.found_a_non_module();
    if (shader.slow) wait_until_read(std::min(window_start(lane, index) + slots_.size(), shaders_.size()) - 1);
    if (shader.across_the_module && lane != 0 && reads_of(index) == 0) {
      wait_until_the_module_is_written();
      read_across = true;
    }
    std::this_thread::sleep_for(shader.read_time);
    {
      std::lock_guard lock(mutex_);
      ++reads_[index];
    }
    if (module) {
      note_read();
      return {ReadOutcome::module_found, 10};
    }
    if (!context.reserve(shader.bytes)) return {ReadOutcome::handed_back, 0};
    note_read(shader.bytes);
    return {ReadOutcome::ready, shader.bytes};
  }

  void forget(std::size_t place) override { slots_[place].filled = false; }

  bool put_lost(std::size_t place) override {
    const Slot slot = slots_[place];
    EXPECT_FALSE(slot.filled);
    order.push_back(slot.index);
    ++puts_;
    lost.push_back(slot.index);
    flushed_ = false;
    return false;
  }

  bool write_module(std::size_t place) override {
    EXPECT_TRUE(flushed_) << "a module loaded with output not handed to the system";
    const Slot slot = take(place);
    switch (shaders_[slot.index].kind) {
      case Kind::changing_module:
        ++setting_;
        break;
      case Kind::passing_module:
        pass_through_another_setting();
        break;
      default:
        break;
    }
    modules_written_.fetch_add(1);
    return true;
  }

  bool put(std::size_t place) override {
    const Slot slot = take(place);
    std::lock_guard lock(mutex_);
    outstanding_bytes_ -= shaders_[slot.index].bytes;
    return shaders_[slot.index].kind != Kind::failing;
  }

  unsigned long publish_search_setting() override {
    if (setting_.load() != published_) {
      published_ = setting_.load();
      ++generation_;
    }
    publications_.fetch_add(1);
    return generation_;
  }

  void flush_outputs() override { flushed_ = true; }

  std::vector<std::size_t> order;          // the shaders put, in order
  std::vector<std::size_t> lost;           // those put as lost to a want of memory
  std::vector<std::size_t> stale;          // those put with what a setting other than their turn's gave
  std::size_t most_outstanding_bytes = 0;  // read and not put yet, at most
  std::size_t reads_while_loaded = 0;      // reads ended while a passing module was loaded
  std::atomic<bool> read_across{false};    // a worker's read of the shader across the module waited for it

  int reads_of(std::size_t index) {
    std::lock_guard lock(mutex_);
    return reads_[index];
  }

  int out_of_memory_reads_of(std::size_t index) {
    std::lock_guard lock(mutex_);
    return out_of_memory_reads_[index];
  }

 private:
  static bool is_module(Kind kind) {
    return kind == Kind::module || kind == Kind::changing_module || kind == Kind::passing_module;
  }

  Slot take(std::size_t place) {
    Slot slot = slots_[place];
    EXPECT_TRUE(slot.filled) << "place " << place << " put twice or never read";
    slots_[place].filled = false;
    order.push_back(slot.index);
    ++puts_;
    if (slot.setting != setting_.load()) stale.push_back(slot.index);
    flushed_ = false;
    return slot;
  }

  // While loaded, the module has the look-ups read another setting until
  // three reads ended, and then publishes it, as the writer does between a
  // module's load and its unload; unloading it brings the setting back.
  void pass_through_another_setting() {
    const int before = setting_.load();
    setting_ = before + 100;
    {
      std::unique_lock lock(mutex_);
      const std::size_t reads_before = read_count_;
      EXPECT_TRUE(changed_.wait_for(lock, 20s, [&] { return read_count_ >= reads_before + 3; }))
          << "no reads went on while the module was loaded";
      reads_while_loaded = read_count_ - reads_before;
    }
    publish_search_setting();
    setting_ = before;
  }

  // Until the module is written and the setting published after it, and a
  // little more, so that the writer has taken the new generation.
  void wait_until_the_module_is_written() {
    const unsigned publications = publications_.load();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((modules_written_.load() == 0 || publications_.load() == publications) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
  }

  // Where the window of a slow shader starts once its reader waits: at the
  // shader itself on a worker, whose wait the writer writes up to; at the
  // writer's head on the writer's thread, which writes nothing while it
  // reads, even a shader ahead of its head.
  std::size_t window_start(std::size_t lane, std::size_t index) const { return lane == 0 ? puts_.load() : index; }

  void note_read(std::size_t bytes = 0) {
    std::lock_guard lock(mutex_);
    ++read_count_;
    outstanding_bytes_ += bytes;
    most_outstanding_bytes = std::max(most_outstanding_bytes, outstanding_bytes_);
    changed_.notify_all();
  }

  void wait_until_read(std::size_t count) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, 20s, [&] { return read_count_ >= count; })) << "only " << read_count_;
  }

  const std::vector<Shader> shaders_;
  std::vector<Slot> slots_;
  std::atomic<int> setting_{0};  // what look-ups read now
  int published_ = 0;            // the setting published last, on the writer's thread
  unsigned long generation_ = 0;
  std::atomic<unsigned> publications_{0};
  std::atomic<unsigned> modules_written_{0};
  bool flushed_ = true;               // nothing was put since the outputs were handed over
  std::atomic<std::size_t> puts_{0};  // the shaders put so far
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> reads_;
  std::vector<int> out_of_memory_reads_;
  std::size_t read_count_ = 0;
  std::size_t outstanding_bytes_ = 0;
};

struct Results {
  std::vector<bool> results;
  std::size_t threads_before = 0;  // reading threads started before the first shader was put
  std::size_t threads = 0;         // started by the end
};

// Runs the scheduler over `shaders` on `threads` reading threads.
Results run(FakeWork& work, std::size_t count, std::size_t threads, std::size_t places_per_thread,
            std::size_t budget = ReadAheadScheduler::byte_budget) {
  Results run;
  ReadAheadScheduler scheduler(work, count, threads, places_per_thread, budget);
  run.threads_before = scheduler.threads();
  for (std::size_t i = 0; i < count; ++i) run.results.push_back(scheduler.write_next());
  run.threads = scheduler.threads();
  return run;
}

std::vector<std::size_t> in_order(std::size_t count) {
  std::vector<std::size_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  return order;
}

TEST(ReadAheadScheduler, ShadersArePutInOrderWhateverReadsFirst) {
  struct Case {
    const char* what;
    std::size_t count, threads, places_per_thread;
    std::size_t slow;  // the shader that is slow, or count for none
  };
  const Case cases[] = {
      {"a slow head holds the window up", 40, 4, 2, 0},          {"a slow shader in the middle", 40, 4, 2, 13},
      {"a slow head, window larger than the run", 10, 4, 16, 0}, {"one thread, the writer alone", 30, 1, 4, 30},
      {"more threads than shaders need", 500, 8, 2, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Shader> shaders(c.count);
    if (c.slow < c.count) shaders[c.slow].slow = true;
    FakeWork work(shaders, c.places_per_thread * c.threads);
    EXPECT_EQ(run(work, c.count, c.threads, c.places_per_thread).threads, c.threads);
    EXPECT_EQ(work.order, in_order(c.count));
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(work.reads_of(i), 1) << i;
  }
}

TEST(ReadAheadScheduler, ShadersReadWithASettingThatAModuleChangedAreReadAgain) {
  struct Case {
    const char* what;
    Kind module;
    bool slow_before;      // every shader is read ahead before the module loads
    bool across;           // the read of the shader after it began before the module and ends after
    bool changes_setting;  // what look-ups read differs after the module
  };
  const Case cases[] = {
      {"a module that changes what look-ups read", Kind::changing_module, true, false, true},
      {"a module that changes nothing: each shader read once", Kind::module, true, false, false},
      {"a read in progress while the module changes the setting", Kind::changing_module, false, true, true},
      {"a module that changes the setting while loaded only", Kind::passing_module, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr std::size_t count = 40;
    constexpr std::size_t module = 10;
    std::vector<Shader> shaders(count);
    // Reads that take a while go on when the writer comes to the module.
    if (c.module == Kind::passing_module) {
      for (Shader& shader : shaders) shader.read_time = 1ms;
    }
    shaders[module].kind = c.module;
    shaders[module - 1].slow = c.slow_before;
    shaders[module + 1].across_the_module = c.across;
    FakeWork work(shaders, 4 * 16);
    run(work, count, 4, 16);
    ASSERT_EQ(work.order, in_order(count));
    EXPECT_EQ(work.stale, std::vector<std::size_t>{});
    if (c.module == Kind::passing_module) {
      EXPECT_GE(work.reads_while_loaded, 3u);
    }
    // Read once: each shader up to the module, and all after one that
    // changed nothing; those after a change were read twice, or once if read
    // after it.
    const bool once_after = !c.changes_setting && c.module != Kind::passing_module;
    for (std::size_t i = 0; i < count; ++i) {
      if (i <= module || once_after) {
        EXPECT_EQ(work.reads_of(i), 1) << i;
      } else {
        EXPECT_LE(work.reads_of(i), 2) << i;
      }
    }
    if (work.read_across) {
      EXPECT_EQ(work.reads_of(module + 1), 2);
    }
  }
}

TEST(ReadAheadScheduler, WorkersStartAtTheFirstShaderThatIsNotAModule) {
  struct Case {
    const char* what;
    std::size_t modules;  // the shaders before the first text one
    std::size_t count;
    std::size_t threads;  // started by the end
  };
  const Case cases[] = {
      {"text first", 0, 40, 4},
      {"a run of modules, then text", 25, 40, 4},
      {"modules only: the writer alone", 40, 40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Shader> shaders(c.count);
    for (std::size_t i = 0; i < c.modules; ++i) shaders[i].kind = Kind::module;
    FakeWork work(shaders, 4 * 4);
    const Results result = run(work, c.count, 4, 4);
    EXPECT_EQ(result.threads_before, 1u);
    EXPECT_EQ(result.threads, c.threads);
    EXPECT_EQ(work.order, in_order(c.count));
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(work.reads_of(i), 1) << i;
  }
}

TEST(ReadAheadScheduler, AFailedReadFailsThatShaderOnly) {
  constexpr std::size_t count = 20;
  std::vector<Shader> shaders(count);
  shaders[5].kind = Kind::failing;
  shaders[17].kind = Kind::failing;
  shaders[8].kind = Kind::module;
  FakeWork work(shaders, 3 * 4);
  const Results result = run(work, count, 3, 4);
  EXPECT_EQ(work.order, in_order(count));
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(result.results[i], i != 5 && i != 17) << i;
}

TEST(ReadAheadScheduler, AReadThatRunsOutOfMemoryIsReadAgainAtItsTurnOrPutAsLost) {
  struct Case {
    const char* what;
    Kind kind;
    bool put;                       // put as read, not as lost
    int least_failed, most_failed;  // reads that ran out of memory
  };
  const Case cases[] = {
      // Unless the writer was the first to read it.
      {"out of memory on a worker: the writer reads it at its turn", Kind::out_of_memory_on_workers, true, 0, 1},
      {"out of memory on the writer's thread too: lost, the run goes on", Kind::out_of_memory, false, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr std::size_t count = 30;
    std::vector<Shader> shaders(count);
    for (std::size_t index : {0, 7, 8, 29}) shaders[index].kind = c.kind;
    FakeWork work(shaders, 4 * 4);
    const Results result = run(work, count, 4, 4);
    EXPECT_EQ(work.order, in_order(count));
    for (std::size_t index : {0, 7, 8, 29}) {
      EXPECT_EQ(result.results[index], c.put) << index;
      EXPECT_GE(work.out_of_memory_reads_of(index), c.least_failed) << index;
      EXPECT_LE(work.out_of_memory_reads_of(index), c.most_failed) << index;
    }
    const std::vector<std::size_t> lost = c.put ? std::vector<std::size_t>{} : std::vector<std::size_t>{0, 7, 8, 29};
    EXPECT_EQ(work.lost, lost);
    EXPECT_EQ(std::count(result.results.begin(), result.results.end(), false), c.put ? 0 : 4);
  }
}

TEST(ReadAheadScheduler, AFullWindowHoldsNoMoreThanItsPlacesAndItsBudget) {
  struct Case {
    const char* what;
    std::size_t bytes, budget;
    std::size_t most;  // bytes read and not yet put, at most
  };
  const Case cases[] = {
      {"places bound it", 100, 1 << 20, 6 * 100},
      // Beside the budget: the head being written, and one that the writer,
      // which never waits for itself, reads ahead.
      {"the budget binds it", 400, 1000, 1000 + 2 * 400},
      {"scripts larger than the budget: one beside the one being written", 5000, 1000, 2 * 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr std::size_t count = 40;
    std::vector<Shader> shaders(count, Shader{Kind::text, c.bytes, false});
    FakeWork work(shaders, 3 * 2);
    run(work, count, 3, 2, c.budget);
    EXPECT_EQ(work.order, in_order(count));
    EXPECT_LE(work.most_outstanding_bytes, c.most);
  }
}

}  // namespace
