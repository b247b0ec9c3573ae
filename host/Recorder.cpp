// The recorder's writer thread: it wakes every few milliseconds, writes whatever the audio
// thread has queued, and on Finish drains the rest before the file is closed.
#include "host/Recorder.h"

#include <chrono>
#include <vector>

namespace orvhost
{

namespace
{

constexpr size_t kWriteChunkFrames = 4096;
constexpr auto kWriterNap = std::chrono::milliseconds(5);

}  // namespace

std::unique_ptr<Recorder> Recorder::Start(const std::string& path, int sampleRate, size_t ringFrames,
                                          std::string* error)
{
  std::unique_ptr<Recorder> recorder(new Recorder(ringFrames));
  recorder->mWriter = WavWriter::Create(path, sampleRate, WavSampleFormat::kFloat32, error);
  if (!recorder->mWriter) return nullptr;
  recorder->mPath = path;
  recorder->mThread = std::thread(&Recorder::WriteLoop, recorder.get());
  return recorder;
}

Recorder::~Recorder()
{
  std::string ignored;
  Finish(&ignored);
}

void Recorder::Push(const float* left, const float* right, uint32_t nFrames)
{
  if (mRing.Space() < nFrames)
  {
    mLost.fetch_add(nFrames, std::memory_order_relaxed);
    return;
  }
  // The space only grows meanwhile, so every batch fits.
  Frame batch[256];
  const uint32_t batchFrames = sizeof batch / sizeof batch[0];
  for (uint32_t done = 0; done < nFrames;)
  {
    const uint32_t n = nFrames - done < batchFrames ? nFrames - done : batchFrames;
    for (uint32_t i = 0; i < n; ++i) batch[i] = {left[done + i], right[done + i]};
    mRing.PushAll(batch, n);
    done += n;
  }
}

void Recorder::WriteLoop()
{
  std::vector<Frame> frames(kWriteChunkFrames);
  std::vector<float> left(kWriteChunkFrames), right(kWriteChunkFrames);
  for (;;)
  {
    // Read the flag before draining: whatever was pushed before it was set is written.
    const bool stopping = mStop.load(std::memory_order_acquire);
    size_t n;
    while ((n = mRing.PopSome(frames.data(), frames.size())) > 0)
    {
      for (size_t i = 0; i < n; ++i)
      {
        left[i] = frames[i].left;
        right[i] = frames[i].right;
      }
      if (!mWriteFailed && !mWriter->Write(left.data(), right.data(), static_cast<uint32_t>(n))) mWriteFailed = true;
    }
    if (stopping) return;
    std::this_thread::sleep_for(kWriterNap);
  }
}

// Ends the writer thread once; false when it was finished already or never started.
bool Recorder::StopWriter()
{
  if (mFinished || !mWriter) return false;
  mFinished = true;
  mStop.store(true, std::memory_order_release);
  if (mThread.joinable()) mThread.join();
  return true;
}

bool Recorder::Finish(std::string* error)
{
  if (!StopWriter()) return true;
  std::string why;
  const bool closed = mWriter->Close(&why);
  if (!closed || mWriteFailed)
  {
    *error = why.empty() ? "error writing " + mPath : why;
    return false;
  }
  if (const uint64_t lost = FramesLost())
  {
    *error = "the recording lost " + std::to_string(lost) + " frames (the file writer fell behind)";
    return false;
  }
  return true;
}

void Recorder::Discard()
{
  if (StopWriter()) mWriter.reset();  // unclosed: the temporary file goes, the target is never renamed over
}

}  // namespace orvhost
