// The replaced operator new and delete of failing_new.h, over malloc and
// free.  They sit in a file of their own so that no caller sees both an
// allocation and its release inlined.
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

struct AllocationFault {
  FaultMode mode = FaultMode::off;
  long number = 0;  // the call that fails, counted from 1 since arm()
  long calls = 0;   // calls since arm()
} fault;

bool next_allocation_fails() {
  if (fault.mode == FaultMode::off) return false;
  ++fault.calls;
  return fault.mode == FaultMode::once ? fault.calls == fault.number : fault.number > 0 && fault.calls >= fault.number;
}

void* allocate(std::size_t size) noexcept {
  if (next_allocation_fails()) return nullptr;
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void arm(FaultMode mode, long number) {
  fault.calls = 0;
  fault.number = number;
  fault.mode = mode;
}

long disarm() {
  fault.mode = FaultMode::off;
  return fault.calls;
}

void* operator new(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
