// The Win32 thread calls the renewal worker uses: start, sleep, join, release.
// Declared with C linkage, as on the original platform; a test build may wrap CreateThread
// at link time to make it fail.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t DWORD;
typedef void* HANDLE;
typedef DWORD (*LPTHREAD_START_ROUTINE)(void* param);
#define WINAPI
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu

extern "C" {
// Starts a thread running proc(param); returns its handle or null. The security attributes,
// stack size, flags and thread-id output are accepted and not used.
HANDLE CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE proc, void* param, DWORD flags,
                    DWORD* threadId);
// Waits until the thread has ended (INFINITE) or the time-out in ms has passed.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Releases a handle; a thread must have been waited for first.
int CloseHandle(HANDLE handle);
void Sleep(DWORD milliseconds);
}
