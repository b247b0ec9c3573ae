// The event player: plays timed MIDI through an instance block by block, the way a host's
// render thread does. Each event goes out before the render of the block it falls in, with its
// offset inside that block. Only the render calls are timed, in thread CPU time.
#include <time.h>

#include <algorithm>

#include "host/Host.h"

namespace orvhost
{

namespace
{

// The render calls are timed in runs of whole blocks of about this many frames (broken where
// MIDI events go out), and the sink gets each run at once: with small blocks, a clock read or a
// write per block would cost more than the render itself.
constexpr UInt32 kChunkFrames = 4096;

double ThreadCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

OSStatus StreamEvents(Instance& instance, const std::vector<TimedMidi>& events, uint64_t totalFrames, UInt32 blockSize,
                      const BlockSink& sink, double* renderCpuSeconds, bool fast)
{
  if (renderCpuSeconds) *renderCpuSeconds = 0.0;
  if (blockSize == 0) return kAUErr_BadParam;
  std::vector<TimedMidi> sorted(events);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
  const UInt32 blocksPerChunk = std::max<UInt32>(1, kChunkFrames / blockSize);
  const size_t chunkFrames = size_t(blocksPerChunk) * blockSize;
  std::vector<float> left(chunkFrames), right(chunkFrames);
  size_t next = 0;
  double cpuSeconds = 0.0;
  for (uint64_t chunkStart = 0; chunkStart < totalFrames; chunkStart += chunkFrames)
  {
    size_t filled = 0;
    double runStart = ThreadCpuSeconds();
    for (UInt32 b = 0; b < blocksPerChunk && chunkStart + filled < totalFrames; ++b)
    {
      const uint64_t start = chunkStart + filled;
      const UInt32 nFrames = static_cast<UInt32>(std::min<uint64_t>(blockSize, totalFrames - start));
      if (next < sorted.size() && sorted[next].sample < start + nFrames)
      {
        cpuSeconds += ThreadCpuSeconds() - runStart;
        for (; next < sorted.size() && sorted[next].sample < start + nFrames; ++next)
        {
          const TimedMidi& event = sorted[next];
          const UInt32 offset = static_cast<UInt32>(event.sample - start);
          const OSStatus status = instance.MidiEvent(event.status, event.data1, event.data2, offset);
          if (status != noErr) return status;
        }
        runStart = ThreadCpuSeconds();
      }
      const OSStatus status = fast ? instance.RenderFast(nFrames, left.data() + filled, right.data() + filled)
                                   : instance.Render(nFrames, left.data() + filled, right.data() + filled);
      if (status != noErr) return status;
      filled += nFrames;
    }
    cpuSeconds += ThreadCpuSeconds() - runStart;
    if (renderCpuSeconds) *renderCpuSeconds = cpuSeconds;
    if (sink && !sink(left.data(), right.data(), static_cast<UInt32>(filled))) return kHostErr_SinkFailed;
  }
  return noErr;
}

OSStatus RenderEvents(Instance& instance, const std::vector<TimedMidi>& events, uint64_t totalFrames, UInt32 blockSize,
                      RenderResult* result, bool fast)
{
  result->left.clear();
  result->right.clear();
  result->left.reserve(totalFrames);
  result->right.reserve(totalFrames);
  auto collect = [result](const float* left, const float* right, UInt32 nFrames) {
    result->left.insert(result->left.end(), left, left + nFrames);
    result->right.insert(result->right.end(), right, right + nFrames);
    return true;
  };
  return StreamEvents(instance, events, totalFrames, blockSize, collect, &result->renderCpuSeconds, fast);
}

}  // namespace orvhost
