// Keeps shader modules' code from running while reading threads look
// shaders up.  Loading a module runs its initialisation code and unloading it
// its finalisation code, on the writer's thread; either may change the
// current directory or the environment, which look-ups and opens by a
// relative path read.  Reading threads hold the gate shared around those;
// the writer holds it alone around a module's load and unload.
//
// A readers-writer lock that favours its one writer: once the writer asks,
// no new shared hold starts, so that a steady stream of short shared holds
// cannot keep a module from loading.  Uncontended, a hold costs one atomic
// read-modify-write to take and one to give back, and no system call;
// only a thread that has to wait sleeps, on the state word.
#ifndef ZAVEDO_MODULE_GATE_H
#define ZAVEDO_MODULE_GATE_H

#include <atomic>

class ModuleGate {
 public:
  void lock_shared();
  void unlock_shared();
  // The writer's; one thread only.  lock() is announce() and then
  // wait_alone(): between the two, no new shared hold starts while those
  // held finish, so that the writer can do other work meanwhile.
  void announce();
  void wait_alone();
  void lock() {
    announce();
    wait_alone();
  }
  void unlock();

 private:
  static constexpr unsigned writer_bit = 1u << 31;

  std::atomic<unsigned> state_{0};  // shared holders, plus writer_bit while the writer holds or waits
};

// A shared hold for a scope, which its holder may give back earlier.
class SharedHold {
 public:
  explicit SharedHold(ModuleGate& gate) : gate_(&gate) { gate.lock_shared(); }
  ~SharedHold() { release(); }
  SharedHold(const SharedHold&) = delete;
  SharedHold& operator=(const SharedHold&) = delete;

  void release() {
    if (gate_ == nullptr) return;
    gate_->unlock_shared();
    gate_ = nullptr;
  }

 private:
  ModuleGate* gate_;  // null once given back
};

#endif  // ZAVEDO_MODULE_GATE_H
