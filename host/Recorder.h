// Records what a live player plays into a WAV file without touching the file on the audio
// thread: the audio thread hands each block to a ring, and a writer thread of the recorder's
// own drains the ring into the same WAV writer the renderer uses (32-bit float, so the file
// holds the rendered samples bit for bit).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "host/SpscRing.h"
#include "host/WavFile.h"

namespace orvhost
{

class Recorder
{
public:
  // Creates the file and starts the writer; the ring holds ringFrames frames. Null with a
  // message when the file cannot be created.
  static std::unique_ptr<Recorder> Start(const std::string& path, int sampleRate, size_t ringFrames,
                                         std::string* error);
  ~Recorder();  // finishes, if Finish was not called
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Audio thread: queues the block whole, or counts it lost when the ring has no room for it.
  // Never allocates, locks or waits.
  void Push(const float* left, const float* right, uint32_t nFrames);

  // Writes what is queued, stops the writer and closes the file. False with a message when a
  // write failed or frames were lost (the file then does not hold everything played).
  bool Finish(std::string* error);
  // Stops the writer and removes what it wrote: a file at the path is left as it was before
  // Start (one written in place, such as a FIFO, keeps what it was given).
  void Discard();

  uint64_t FramesLost() const { return mLost.load(std::memory_order_relaxed); }

private:
  bool StopWriter();
  struct Frame
  {
    float left, right;
  };
  Recorder(size_t ringFrames) : mRing(ringFrames) {}
  void WriteLoop();

  SpscRing<Frame> mRing;
  std::unique_ptr<WavWriter> mWriter;
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<uint64_t> mLost{0};
  bool mWriteFailed = false;  // writer thread only, read after the join
  bool mFinished = false;
  std::string mPath;
};

}  // namespace orvhost
