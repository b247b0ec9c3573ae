// Plays an instance live, one device block at a time, on the audio thread: MIDI that input
// threads received is handed to the component's MIDI entry with a sample offset taken from its
// arrival time, a MIDI file's events play at their sample times alongside, and the block is
// rendered through the component's fast render procedure (and optionally recorded). Input
// threads reach the audio thread only through lock-free single-producer rings, one per input.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/Host.h"
#include "host/SpscRing.h"

namespace orvhost
{

class Recorder;

// The clock that timestamps live MIDI and blocks (CLOCK_MONOTONIC, in nanoseconds).
int64_t MonotonicNanoseconds();

// A channel message as an input thread saw it arrive.
struct LiveMidi
{
  int64_t arrivalNs;
  uint8_t status, data1, data2;
};

struct LivePlayerSetup
{
  double sampleRate = 44100.0;
  UInt32 maxFrames = 512;             // the unit's block size; longer device blocks are split
  std::vector<TimedMidi> fileEvents;  // absolute sample times from the first block on
  int liveInputs = 1;                 // one ring, and one producer thread, per input
  size_t liveQueueCapacity = 1024;    // messages per input ring
  uint64_t stopAfterFrames = 0;       // 0: play until stopped
  Recorder* recorder = nullptr;       // takes the frames played, up to stopAfterFrames
};

class LivePlayer
{
public:
  LivePlayer(Instance& instance, LivePlayerSetup setup);
  LivePlayer(const LivePlayer&) = delete;
  LivePlayer& operator=(const LivePlayer&) = delete;

  // Input thread of that input: queues a message; a full ring drops it and counts it. Messages
  // other than channel messages (status 0x80 to 0xEF) are ignored.
  void OnLiveMidi(int input, const LiveMidi& message);

  // Audio thread: plays one block that starts now (nowNs on the MIDI clock). Messages that
  // arrived during the previous block land at the matching offset in this one. Allocates
  // nothing; the only locks taken are the instrument's own.
  OSStatus RenderBlock(int64_t nowNs, UInt32 nFrames, float* left, float* right);

  // Any thread: after this the recorder gets no further frames.
  void StopRecording() { mRecording.store(false, std::memory_order_release); }
  // Any thread: true once stopAfterFrames have been played.
  bool Finished() const { return mFinished.load(std::memory_order_acquire); }

  uint64_t FramesPlayed() const { return mFramesPlayed.load(std::memory_order_relaxed); }
  uint64_t BlocksRendered() const { return mBlocks.load(std::memory_order_relaxed); }
  uint64_t MidiDropped() const { return mDropped.load(std::memory_order_relaxed); }
  uint64_t RenderErrors() const { return mRenderErrors.load(std::memory_order_relaxed); }
  // The longest time one block took to play, as a fraction of that block's duration.
  double WorstBlockFraction() const { return mWorstFraction.load(std::memory_order_relaxed); }

private:
  struct BlockEvent
  {
    UInt32 offset;
    uint8_t status, data1, data2;
  };
  void GatherFileEvents(uint64_t start, UInt32 nFrames);
  void GatherLiveEvents(int64_t nowNs, UInt32 nFrames);
  void AddEvent(const BlockEvent& event);
  OSStatus PlayEvents(UInt32 nFrames, float* left, float* right);
  void Record(const float* left, const float* right, UInt32 nFrames);

  Instance& mInstance;
  LivePlayerSetup mSetup;
  std::vector<std::unique_ptr<SpscRing<LiveMidi>>> mLive;
  size_t mNextFileEvent = 0;
  int64_t mLastBlockNs = -1;
  std::vector<BlockEvent> mBlockEvents;  // capacity fixed at construction
  size_t mBlockEventCount = 0;
  uint64_t mRecorded = 0;

  std::atomic<bool> mRecording{true};
  std::atomic<bool> mFinished{false};
  std::atomic<uint64_t> mFramesPlayed{0}, mBlocks{0}, mDropped{0}, mRenderErrors{0};
  std::atomic<double> mWorstFraction{0.0};
};

}  // namespace orvhost
