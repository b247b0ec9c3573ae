// Threads behind the Win32 calls, on std::thread.
#include "swell/swell.h"

#include <chrono>
#include <new>
#include <thread>

namespace
{
// Carries a std::thread behind an opaque HANDLE. CreateThread allocates the ThreadHandle,
// WaitForSingleObject joins through it and CloseHandle frees it, so the handle is invalid
// afterwards.
struct ThreadHandle
{
  std::thread thread;
};
}  // namespace

extern "C" {
HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE proc, void* param, DWORD, DWORD* threadId)
{
  if (!proc) return nullptr;
  ThreadHandle* handle = new (std::nothrow) ThreadHandle;
  if (!handle) return nullptr;
  // std::thread throws when the system cannot start a thread; callers get null instead.
  try
  {
    handle->thread = std::thread([proc, param] { proc(param); });
  }
  catch (...)
  {
    delete handle;
    return nullptr;
  }
  if (threadId) *threadId = 0;
  return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
  ThreadHandle* thread = static_cast<ThreadHandle*>(handle);
  if (!thread) return WAIT_FAILED;
  if (milliseconds != INFINITE) return WAIT_TIMEOUT;  // only unbounded joins are needed
  if (thread->thread.joinable()) thread->thread.join();
  return WAIT_OBJECT_0;
}

int CloseHandle(HANDLE handle)
{
  ThreadHandle* thread = static_cast<ThreadHandle*>(handle);
  if (!thread) return 0;
  // Destroying a std::thread that is still joinable calls std::terminate, so an unjoined one is
  // detached first and runs on.
  if (thread->thread.joinable()) thread->thread.detach();
  delete thread;
  return 1;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // extern "C"
