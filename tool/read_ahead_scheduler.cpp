// The shaders are taken in command-line order, at most a window of them
// ahead of the head, the one being written, each read into the window's
// place for it; the writer writes them in the same order, and loads the
// modules by the module rule (read_ahead_scheduler.h).  The writer reads
// too: its head when no one has taken it yet, and further shaders while
// every worker is busy.  One mutex guards the counters and hands each place
// from its reader to the writer and back.
#include "tool/read_ahead_scheduler.h"

#include <cassert>
#include <new>
#include <system_error>

bool ReadContext::reserve(std::size_t bytes) { return scheduler_.reserve(index_, bytes, writer_); }

void ReadContext::found_a_non_module() {
  if (writer_ && !scheduler_.workers_started_) scheduler_.start_workers();
}

ReadAheadScheduler::ReadAheadScheduler(ShaderWork& work, std::size_t count, std::size_t threads,
                                       std::size_t places_per_thread, std::size_t byte_budget)
    : work_(work),
      count_(count),
      byte_budget_(byte_budget),
      places_(place_count(threads, places_per_thread)),
      search_generation_(work.publish_search_setting()),
      threads_wanted_(threads) {
  workers_.reserve(threads);
}

// A thread the system does not give only means fewer workers.
void ReadAheadScheduler::start_workers() {
  workers_started_ = true;
  for (std::size_t lane = 1; lane < threads_wanted_; ++lane) {
    try {
      workers_.emplace_back(&ReadAheadScheduler::work_on, this, lane);
    } catch (const std::system_error&) {
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

ReadAheadScheduler::~ReadAheadScheduler() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_workers_.notify_all();
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

bool ReadAheadScheduler::window_has_room() const {
  if (next_take_ >= count_ || next_take_ >= next_write_ + places_.size()) return false;
  return next_take_ == next_write_ || bytes_held_ < byte_budget_;
}

bool ReadAheadScheduler::may_take() const { return window_has_room() && modules_in_a_row_ < module_run; }

bool ReadAheadScheduler::writer_reads() const { return window_has_room() && (next_take_ == next_write_ || idle_ == 0); }

bool ReadAheadScheduler::wake_a_worker() const { return idle_ > 0 && may_take(); }

bool ReadAheadScheduler::wake_more_workers() const {
  const std::size_t free_places = next_write_ + places_.size() - next_take_;
  return wake_a_worker() && free_places >= places_.size() / 2 && bytes_held_ <= byte_budget_ / 2;
}

bool ReadAheadScheduler::room_for(std::size_t index, std::size_t bytes) const {
  return index == next_write_ || bytes_held_ == 0 || bytes_held_ + bytes <= byte_budget_;
}

bool ReadAheadScheduler::reserve(std::size_t index, std::size_t bytes, bool writer) {
  std::unique_lock lock(mutex_);
  Place& place = places_[place_of(index)];
  // The head being written counts against nothing: it is about to be freed.
  if (place.state == PlaceState::writing) return true;
  assert(place.state == PlaceState::reading);
  if (!room_for(index, bytes)) {
    if (writer) return false;
    ++reserving_;
    room_.wait(lock, [&] { return stopping_ || room_for(index, bytes); });
    --reserving_;
  }
  place.reserved += bytes;
  bytes_held_ += bytes;
  return true;
}

void ReadAheadScheduler::work_on(std::size_t lane) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_workers_.wait(lock, [this] { return stopping_ || may_take(); });
    --idle_;
    if (stopping_) return;
    const std::size_t index = take();
    lock.unlock();
    read_into(lane, index, false);
    lock.lock();
    finish_reading(index);
  }
}

std::size_t ReadAheadScheduler::take() {
  Place& place = places_[place_of(next_take_)];
  assert(place.state == PlaceState::free && place.reserved == 0);
  place.state = PlaceState::reading;
  return next_take_++;
}

// A read that runs out of memory hands its place back to the writer, which
// reads it again at its turn; the writer's own read at its turn is the last.
void ReadAheadScheduler::read_into(std::size_t lane, std::size_t index, bool last_chance) {
  Place& place = places_[place_of(index)];
  ReadContext context(*this, index, lane == 0);
  // Taken before the look-up: a setting published meanwhile only makes the
  // place read again.
  place.searched_under = search_generation_.load(std::memory_order_acquire);
  place.result = work_.read(lane, index, place_of(index), context);
  if (place.result.outcome == ReadOutcome::lost && !last_chance) place.result = {ReadOutcome::handed_back, 0};
}

// Read again on the writer's own thread: a shader handed back, or one read
// with a setting that a module changed since.
bool ReadAheadScheduler::read_again(const Place& head) const {
  return head.result.outcome == ReadOutcome::handed_back ||
         head.searched_under != search_generation_.load(std::memory_order_relaxed);
}

void ReadAheadScheduler::finish_reading(std::size_t index) {
  Place& place = places_[place_of(index)];
  assert(place.state == PlaceState::reading);
  bytes_held_ = bytes_held_ - place.reserved + place.result.bytes;
  place.reserved = 0;
  place.state = PlaceState::ready;
  modules_in_a_row_ = place.result.outcome == ReadOutcome::module_found ? modules_in_a_row_ + 1 : 0;
  if (index == next_write_) wake_writer_.notify_one();
  check_invariant();
}

// Until the head is read: reads it when no one has taken it yet, and reads
// further shaders while every worker is busy; when workers are idle, the
// writer is what holds the run up, and it only waits.
void ReadAheadScheduler::wait_for_turn(std::unique_lock<std::mutex>& lock) {
  const Place& head = places_[place_of(next_write_)];
  while (head.state != PlaceState::ready) {
    if (wake_a_worker()) wake_workers_.notify_one();
    if (!writer_reads()) {
      wake_writer_.wait(lock);
      continue;
    }
    const std::size_t index = take();
    lock.unlock();
    read_into(0, index, index == next_write_);
    lock.lock();
    finish_reading(index);
  }
}

bool ReadAheadScheduler::write_next() {
  const std::size_t index = next_write_;
  const std::size_t place_number = place_of(index);
  Place& head = places_[place_number];
  {
    std::unique_lock lock(mutex_);
    wait_for_turn(lock);
    head.state = PlaceState::writing;
    bytes_held_ -= head.result.bytes;
  }
  if (read_again(head)) {
    work_.forget(place_number);
    read_into(0, index, true);
  }
  bool put = false;
  switch (head.result.outcome) {
    case ReadOutcome::module_found:
      put = write_module(place_number);
      break;
    case ReadOutcome::lost:
      put = work_.put_lost(place_number);
      break;
    default:
      put = work_.put(place_number);
  }
  std::unique_lock lock(mutex_);
  head = Place{};
  ++next_write_;
  const bool wake = wake_more_workers();
  const bool room = reserving_ > 0;
  check_invariant();
  // Woken once the lock is given back, so that they do not wait for it at once.
  lock.unlock();
  for (int woken = 0; wake && woken < woken_together; ++woken) wake_workers_.notify_one();
  if (room) room_.notify_all();
  return put;
}

bool ReadAheadScheduler::write_module(std::size_t place) {
  work_.flush_outputs();
  const bool put = work_.write_module(place);
  search_generation_.store(work_.publish_search_setting(), std::memory_order_release);
  return put;
}

void ReadAheadScheduler::check_invariant() const {
#ifndef NDEBUG
  assert(next_write_ <= next_take_ && next_take_ <= count_ && next_take_ <= next_write_ + places_.size());
  std::size_t held = 0;
  for (std::size_t index = next_write_; index < next_take_; ++index) {
    const Place& place = places_[place_of(index)];
    assert(place.state != PlaceState::free);
    if (place.state == PlaceState::reading) held += place.reserved;
    if (place.state == PlaceState::ready) held += place.result.bytes;
  }
  for (std::size_t index = next_take_; index < next_write_ + places_.size(); ++index) {
    assert(places_[place_of(index)].state == PlaceState::free);
  }
  assert(held == bytes_held_);
#endif
}
