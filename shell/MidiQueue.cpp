// MIDI queue. (Stub.)
#include <cstdlib>

#include "shell/IMidiQueue.h"

void IMidiQueue::Setup(int, int) {}
void IMidiQueue::Free() {}
void IMidiQueue::Add(const IMidiMsg*, Relaxed<bool>*) {}
bool IMidiQueue::TakeDue(int, IMidiMsg*) { return false; }
void IMidiQueue::Flush(int) {}
int IMidiQueue::Resize(int) { return 0; }
bool IMidiQueue::SetIfEmpty(Relaxed<bool>*) { return false; }
bool IMidiQueue::Empty() const { return true; }
int IMidiQueue::Pending() const { return 0; }
int IMidiQueue::Capacity() const { return 0; }
int IMidiQueue::Grow() const { return 0; }
