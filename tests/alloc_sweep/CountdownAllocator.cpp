// The countdown allocator behind CountdownAllocator.h. It allocates nothing itself: the block
// record is a fixed open-addressing table, guarded by a spin lock (the allocator cannot use a
// mutex that might allocate). Thread-safe; the worker thread's allocations count too.
#include "tests/alloc_sweep/CountdownAllocator.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" void* __real_malloc(size_t size);
extern "C" void* __real_calloc(size_t count, size_t size);
extern "C" void* __real_realloc(void* block, size_t size);
extern "C" void __real_free(void* block);

namespace
{

std::atomic<bool> gArmed{false};
std::atomic<long> gFailAt{0};
std::atomic<long> gAttempts{0};
std::atomic<bool> gInjected{false};
// ORVANTA_ALLOC_SWEEP_TRACE=1 prints the stack of every injected failure (read once, at start).
const bool gTraceFailures = std::getenv("ORVANTA_ALLOC_SWEEP_TRACE") != nullptr;

// ---- the record of blocks allocated while tracking ------------------------------------------
constexpr size_t kSlots = size_t{1} << 18;
void* const kTombstone = reinterpret_cast<void*>(uintptr_t{1});
void* gSlots[kSlots];
std::atomic<bool> gTracking{false};
std::atomic_flag gSlotLock = ATOMIC_FLAG_INIT;
size_t gLive = 0;

struct SlotGuard
{
  SlotGuard()
  {
    while (gSlotLock.test_and_set(std::memory_order_acquire))
    {
    }
  }
  ~SlotGuard() { gSlotLock.clear(std::memory_order_release); }
};

size_t SlotOf(const void* block) { return (reinterpret_cast<uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ull % kSlots; }

void Remember(void* block)
{
  if (!block || !gTracking.load(std::memory_order_acquire)) return;
  SlotGuard guard;
  for (size_t i = SlotOf(block), n = 0; n < kSlots; i = (i + 1) % kSlots, ++n)
  {
    if (gSlots[i] == nullptr || gSlots[i] == kTombstone)
    {
      gSlots[i] = block;
      ++gLive;
      return;
    }
  }
  std::abort();  // more live blocks than the record holds: a scenario far larger than expected
}

void Forget(void* block)
{
  if (!block) return;
  SlotGuard guard;
  if (gLive == 0) return;
  for (size_t i = SlotOf(block), n = 0; n < kSlots && gSlots[i] != nullptr; i = (i + 1) % kSlots, ++n)
  {
    if (gSlots[i] == block)
    {
      gSlots[i] = kTombstone;
      --gLive;
      return;
    }
  }
}

// One allocation attempt: true when it must fail.
bool FailThisOne()
{
  if (!gArmed.load(std::memory_order_acquire)) return false;
  const long attempt = gAttempts.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (attempt != gFailAt.load(std::memory_order_acquire)) return false;
  gInjected.store(true, std::memory_order_release);
  if (gTraceFailures)
  {
    // Where the failing allocation was made, for the one investigating a broken run.
    void* frames[32];
    const int n = backtrace(frames, 32);
    char header[64];
    const int len = snprintf(header, sizeof header, "--- allocation %ld fails here:\n", attempt);
    if (write(2, header, static_cast<size_t>(len)) < 0) return true;
    backtrace_symbols_fd(frames, n, 2);
  }
  return true;
}

void* Allocate(size_t size)
{
  if (FailThisOne()) return nullptr;
  void* block = __real_malloc(size ? size : 1);
  Remember(block);
  return block;
}

}  // namespace

// ---- the C allocator of the linked code ----------------------------------------------------------

extern "C" void* __wrap_malloc(size_t size) { return Allocate(size); }

extern "C" void* __wrap_calloc(size_t count, size_t size)
{
  if (FailThisOne()) return nullptr;
  void* block = __real_calloc(count, size);
  Remember(block);
  return block;
}

extern "C" void* __wrap_realloc(void* block, size_t size)
{
  if (size == 0)
  {
    Forget(block);
    return __real_realloc(block, size);
  }
  if (FailThisOne()) return nullptr;  // the old block stays as it was
  void* moved = __real_realloc(block, size);
  if (moved)
  {
    Forget(block);
    Remember(moved);
  }
  return moved;
}

extern "C" void __wrap_free(void* block)
{
  Forget(block);
  __real_free(block);
}

// ---- operator new and delete, replaced for the whole binary --------------------------------------

void* operator new(size_t size)
{
  void* block = Allocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void* operator new[](size_t size)
{
  void* block = Allocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }

void operator delete(void* block) noexcept { __wrap_free(block); }

void operator delete[](void* block) noexcept { __wrap_free(block); }

void operator delete(void* block, size_t) noexcept { __wrap_free(block); }

void operator delete[](void* block, size_t) noexcept { __wrap_free(block); }

void operator delete(void* block, const std::nothrow_t&) noexcept { __wrap_free(block); }

void operator delete[](void* block, const std::nothrow_t&) noexcept { __wrap_free(block); }

namespace allocsweep
{

void Arm(long failAt)
{
  gAttempts.store(0, std::memory_order_release);
  gInjected.store(false, std::memory_order_release);
  gFailAt.store(failAt, std::memory_order_release);
  gArmed.store(true, std::memory_order_release);
}

long Disarm()
{
  gArmed.store(false, std::memory_order_release);
  return gAttempts.load(std::memory_order_acquire);
}

bool Injected() { return gInjected.load(std::memory_order_acquire); }

void StartTracking()
{
  SlotGuard guard;
  std::memset(gSlots, 0, sizeof gSlots);
  gLive = 0;
  gTracking.store(true, std::memory_order_release);
}

size_t StopTracking()
{
  gTracking.store(false, std::memory_order_release);
  SlotGuard guard;
  return gLive;
}

}  // namespace allocsweep
