#include "tool/module_gate.h"

// Waiting threads sleep on the state word itself (a futex), so that a wake-up
// costs each sleeper no lock of its own, and notify_all() makes no system
// call while no one waits.
void ModuleGate::lock_shared() {
  unsigned state = state_.load(std::memory_order_relaxed);
  for (;;) {
    if ((state & writer_bit) != 0) {
      state_.wait(state, std::memory_order_relaxed);
      state = state_.load(std::memory_order_relaxed);
      continue;
    }
    if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
  }
}

void ModuleGate::unlock_shared() {
  // The last holder out tells a waiting writer.
  if (state_.fetch_sub(1, std::memory_order_release) - 1 == writer_bit) state_.notify_all();
}

void ModuleGate::announce() { state_.fetch_or(writer_bit, std::memory_order_relaxed); }

void ModuleGate::wait_alone() {
  unsigned state = state_.load(std::memory_order_acquire);
  while (state != writer_bit) {
    state_.wait(state, std::memory_order_acquire);
    state = state_.load(std::memory_order_acquire);
  }
}

void ModuleGate::unlock() {
  state_.fetch_and(~writer_bit, std::memory_order_release);
  state_.notify_all();
}
