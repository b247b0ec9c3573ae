// The wrapped realloc and free behind FailingRealloc.h.
#include "tests/alloc/FailingRealloc.h"

#include <mutex>

// The linker's --wrap option resolves the __real_ names to the genuine functions.
extern "C" void* __real_realloc(void* block, size_t size);
extern "C" void __real_free(void* block);

namespace
{

std::mutex gLock;
bool gArmed = false;
int gFailAt = -1;
int gCalls = 0;
std::set<void*>* gWatched = nullptr;  // created on first use, so no static order issue

// Call with gLock held; the lazy creation has no guard of its own.
std::set<void*>& WatchSet()
{
  if (!gWatched) gWatched = new std::set<void*>;
  return *gWatched;
}

}  // namespace

extern "C" void* __wrap_realloc(void* block, size_t size)
{
  std::lock_guard<std::mutex> lock(gLock);
  // Unarmed calls skip the increment. With gFailAt 2, calls 0 and 1 pass and the third returns
  // null, its old block still watched.
  if (gArmed && gCalls++ == gFailAt) return nullptr;
  void* moved = __real_realloc(block, size);
  // Erase before insert: realloc may return the same address, which the reverse order would drop.
  if (moved && block && WatchSet().erase(block)) WatchSet().insert(moved);
  if (moved && !block && gArmed) WatchSet().insert(moved);  // a new block made while armed
  return moved;
}

extern "C" void __wrap_free(void* block)
{
  {
    std::lock_guard<std::mutex> lock(gLock);
    // Forget the address before freeing it, or another thread's realloc could reuse and record it
    // first.
    if (block) WatchSet().erase(block);
  }
  __real_free(block);
}

namespace failing_realloc
{

void Arm(int failAt)
{
  std::lock_guard<std::mutex> lock(gLock);
  gArmed = true;
  gFailAt = failAt;
  gCalls = 0;
}

int Disarm()
{
  std::lock_guard<std::mutex> lock(gLock);
  gArmed = false;
  gFailAt = -1;
  return gCalls;
}

void Watch(const std::set<void*>& blocks)
{
  std::lock_guard<std::mutex> lock(gLock);
  WatchSet() = blocks;
}

std::set<void*> Watched()
{
  std::lock_guard<std::mutex> lock(gLock);
  return WatchSet();
}

}  // namespace failing_realloc
