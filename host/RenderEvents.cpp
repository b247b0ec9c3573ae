// The event player: plays timed MIDI through an instance block by block, the way a host's
// render thread does. Each event goes out before the render of the block it falls in, with its
// offset inside that block. Only the render calls themselves are timed, in thread CPU time.
#include <time.h>

#include <algorithm>

#include "host/Host.h"

namespace orvhost
{

namespace
{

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
  std::vector<float> left(blockSize), right(blockSize);
  size_t next = 0;
  double cpuSeconds = 0.0;
  for (uint64_t start = 0; start < totalFrames; start += blockSize)
  {
    const UInt32 nFrames = static_cast<UInt32>(std::min<uint64_t>(blockSize, totalFrames - start));
    for (; next < sorted.size() && sorted[next].sample < start + nFrames; ++next)
    {
      const TimedMidi& event = sorted[next];
      const UInt32 offset = static_cast<UInt32>(event.sample - start);
      const OSStatus status = instance.MidiEvent(event.status, event.data1, event.data2, offset);
      if (status != noErr) return status;
    }
    const double before = ThreadCpuSeconds();
    const OSStatus status = fast ? instance.RenderFast(nFrames, left.data(), right.data())
                                 : instance.Render(nFrames, left.data(), right.data());
    cpuSeconds += ThreadCpuSeconds() - before;
    if (renderCpuSeconds) *renderCpuSeconds = cpuSeconds;
    if (status != noErr) return status;
    if (sink && !sink(left.data(), right.data(), nFrames)) return kHostErr_SinkFailed;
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
