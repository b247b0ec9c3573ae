// The live player's block: gather the MIDI due in it (file events by sample time, live
// messages by arrival time, merged in offset order with file events first at equal offsets),
// hand them to the MIDI entry, render through the fast render procedure in slices of at most
// the unit's block size, record, and keep the counts the exit summary reports.
#include "host/LivePlayer.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "host/Recorder.h"

namespace orvhost
{

namespace
{

constexpr size_t kMaxEventsPerBlock = 4096;

bool IsChannelMessage(uint8_t status) { return status >= 0x80 && status < 0xF0; }

}  // namespace

int64_t MonotonicNanoseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

LivePlayer::LivePlayer(Instance& instance, LivePlayerSetup setup)
    : mInstance(instance), mSetup(std::move(setup)), mBlockEvents(kMaxEventsPerBlock)
{
  if (mSetup.maxFrames == 0) mSetup.maxFrames = 1;
  std::stable_sort(mSetup.fileEvents.begin(), mSetup.fileEvents.end(),
                   [](const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
  for (int i = 0; i < std::max(mSetup.liveInputs, 0); ++i)
    mLive.emplace_back(new SpscRing<LiveMidi>(mSetup.liveQueueCapacity));
}

void LivePlayer::OnLiveMidi(int input, const LiveMidi& message)
{
  if (input < 0 || static_cast<size_t>(input) >= mLive.size() || !IsChannelMessage(message.status)) return;
  if (!mLive[input]->TryPush(message)) mDropped.fetch_add(1, std::memory_order_relaxed);
}

// Inserted in offset order; an event goes after those with the same offset (arrival order).
void LivePlayer::AddEvent(const BlockEvent& event)
{
  if (mBlockEventCount == mBlockEvents.size())
  {
    mDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  size_t at = mBlockEventCount++;
  for (; at > 0 && mBlockEvents[at - 1].offset > event.offset; --at) mBlockEvents[at] = mBlockEvents[at - 1];
  mBlockEvents[at] = event;
}

void LivePlayer::GatherFileEvents(uint64_t start, UInt32 nFrames)
{
  const std::vector<TimedMidi>& events = mSetup.fileEvents;
  for (; mNextFileEvent < events.size() && events[mNextFileEvent].sample < start + nFrames; ++mNextFileEvent)
  {
    const TimedMidi& event = events[mNextFileEvent];
    const UInt32 offset = event.sample > start ? static_cast<UInt32>(event.sample - start) : 0;
    AddEvent({offset, event.status, event.data1, event.data2});
  }
}

// What arrived before this block started plays in it, shifted by one block: the offset is the
// time since the previous block started, so a chord keeps its spacing.
void LivePlayer::GatherLiveEvents(int64_t nowNs, UInt32 nFrames)
{
  for (const std::unique_ptr<SpscRing<LiveMidi>>& ring : mLive)
    for (const LiveMidi* message = ring->Peek(); message && message->arrivalNs < nowNs; message = ring->Peek())
    {
      UInt32 offset = 0;
      if (mLastBlockNs >= 0 && message->arrivalNs > mLastBlockNs)
      {
        const double frames = static_cast<double>(message->arrivalNs - mLastBlockNs) * 1e-9 * mSetup.sampleRate;
        offset = frames + 0.5 >= nFrames - 1 ? nFrames - 1 : static_cast<UInt32>(frames + 0.5);
      }
      AddEvent({offset, message->status, message->data1, message->data2});
      ring->Pop();
    }
}

OSStatus LivePlayer::PlayEvents(UInt32 nFrames, float* left, float* right)
{
  OSStatus result = noErr;
  size_t next = 0;
  for (UInt32 sliceStart = 0; sliceStart < nFrames; sliceStart += mSetup.maxFrames)
  {
    const UInt32 slice = std::min(mSetup.maxFrames, nFrames - sliceStart);
    for (; next < mBlockEventCount && mBlockEvents[next].offset < sliceStart + slice; ++next)
    {
      const BlockEvent& event = mBlockEvents[next];
      mInstance.MidiEvent(event.status, event.data1, event.data2, event.offset - sliceStart);
    }
    const OSStatus status = mInstance.RenderFast(slice, left + sliceStart, right + sliceStart);
    if (status != noErr)
    {
      std::memset(left + sliceStart, 0, slice * sizeof(float));
      std::memset(right + sliceStart, 0, slice * sizeof(float));
      mRenderErrors.fetch_add(1, std::memory_order_relaxed);
      result = status;
    }
  }
  return result;
}

void LivePlayer::Record(const float* left, const float* right, UInt32 nFrames)
{
  if (!mSetup.recorder || !mRecording.load(std::memory_order_acquire)) return;
  uint64_t n = nFrames;
  if (mSetup.stopAfterFrames > 0)
    n = std::min<uint64_t>(n, mSetup.stopAfterFrames - std::min(mRecorded, mSetup.stopAfterFrames));
  if (n == 0) return;
  mSetup.recorder->Push(left, right, static_cast<uint32_t>(n));
  mRecorded += n;
}

OSStatus LivePlayer::RenderBlock(int64_t nowNs, UInt32 nFrames, float* left, float* right)
{
  if (nFrames == 0) return noErr;
  const int64_t began = MonotonicNanoseconds();
  const uint64_t start = mFramesPlayed.load(std::memory_order_relaxed);
  mBlockEventCount = 0;
  GatherFileEvents(start, nFrames);
  GatherLiveEvents(nowNs, nFrames);
  mLastBlockNs = nowNs;
  const OSStatus status = PlayEvents(nFrames, left, right);
  Record(left, right, nFrames);

  mFramesPlayed.store(start + nFrames, std::memory_order_relaxed);
  mBlocks.fetch_add(1, std::memory_order_relaxed);
  if (mSetup.stopAfterFrames > 0 && start + nFrames >= mSetup.stopAfterFrames)
    mFinished.store(true, std::memory_order_release);
  const double fraction =
      static_cast<double>(MonotonicNanoseconds() - began) * 1e-9 / (static_cast<double>(nFrames) / mSetup.sampleRate);
  if (fraction > mWorstFraction.load(std::memory_order_relaxed))
    mWorstFraction.store(fraction, std::memory_order_relaxed);
  return status;
}

}  // namespace orvhost
