// Opening the component while memory runs out: every allocation of this binary goes through
// the replaced operator new below, which throws std::bad_alloc at the n-th allocation after
// it is armed. A binary of its own, so the main suite keeps the real allocator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "EntryHarness.h"

namespace
{
thread_local long tAllocationsUntilFailure = -1;  // -1: never fail
void ArmAllocationFailure(long n) { tAllocationsUntilFailure = n; }
void DisarmAllocationFailure() { tAllocationsUntilFailure = -1; }
}  // namespace

void* operator new(std::size_t size)
{
  if (tAllocationsUntilFailure >= 0 && tAllocationsUntilFailure-- == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// Not inlined, so that the compiler sees new matched with delete, not with free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace
{

// Out of memory at any point of the open: the entry answers with an error, throws nothing and
// leaves no instance behind (nor, under LeakSanitizer, any memory); once memory is back, the
// open succeeds.
TEST(OpenAllocFailure, FailedOpenLeavesNoInstance)
{
  bool opened = false;
  int refused = 0;
  for (long failAt = 0; !opened; failAt = failAt < 64 ? failAt + 1 : failAt * 3 / 2)
  {
    SCOPED_TRACE(failAt);
    entrytest::Harness au(IPlugAU::IPlugAUEntry);
    ArmAllocationFailure(failAt);
    const OSStatus status = au.Open();
    const bool failureUsed = tAllocationsUntilFailure < 0;
    DisarmAllocationFailure();
    if (status == noErr)
    {
      ASSERT_NE(au.record.storage, nullptr);
      ASSERT_EQ(au.Close(), noErr);
      opened = !failureUsed;
      continue;
    }
    EXPECT_EQ(status, kAUErr_Internal);
    EXPECT_EQ(au.record.storage, nullptr);
    ++refused;
  }
  EXPECT_GT(refused, 64) << "the failures reached the open";
}

}  // namespace
