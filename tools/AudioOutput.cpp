// The two kinds of audio output. RtAudio streams open non-interleaved 32-bit float, so the
// callback renders straight into the device's two channel buffers; the timer output keeps
// buffers of its own and paces its blocks on the monotonic clock.
#include "tools/AudioOutput.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>
#include <time.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvtools
{

namespace
{

// The first rate serves the timer when none is requested; the second stands in when a device
// reports a preferred rate of 0.
constexpr int kDefaultRate = 44100, kFallbackDeviceRate = 48000;
constexpr uint32_t kDefaultBlock = 512;

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Open creates the RtAudio object and Stop destroys it, so Start needs a successful Open before
// it, and a stopped output must be opened again before it can restart.
class RtAudioOutput : public AudioOutput
{
public:
  RtAudioOutput(RtAudio::Api api, const char* apiName) : mApi(api), mApiName(apiName) {}
  ~RtAudioOutput() override { Stop(); }

  bool Open(const AudioRequest& request, std::string* error) override
  {
    try
    {
      mAudio.reset(new RtAudio(mApi));
      mAudio->showWarnings(false);
      unsigned int device = 0;
      if (!FindDevice(request.device, &device, error)) return false;
      const RtAudio::DeviceInfo info = mAudio->getDeviceInfo(device);
      mRate = request.rate > 0
                  ? request.rate
                  : static_cast<int>(info.preferredSampleRate ? info.preferredSampleRate : kFallbackDeviceRate);
      // In and out: openStream may replace the requested block size with the one the device
      // accepts, which is why mBlock is taken from it only after the call.
      unsigned int frames = request.block > 0 ? request.block : kDefaultBlock;
      RtAudio::StreamParameters output;
      output.deviceId = device;
      output.nChannels = 2;
      RtAudio::StreamOptions options;
      options.flags = RTAUDIO_NONINTERLEAVED;
      options.streamName = "Orvanta";
      mAudio->openStream(&output, nullptr, RTAUDIO_FLOAT32, static_cast<unsigned int>(mRate), &frames,
                         &RtAudioOutput::OnAudio, this, &options);
      mBlock = frames;
      // JACK's server dictates the rate, so the stream's own figure replaces the requested or
      // preferred one.
      if (mApi == RtAudio::UNIX_JACK) mRate = static_cast<int>(mAudio->getStreamSampleRate());
      return true;
    }
    catch (const RtAudioError& e)
    {
      *error = std::string(mApiName) + ": " + e.getMessage();
      mAudio.reset();
      return false;
    }
  }

  int Rate() const override { return mRate; }
  uint32_t Block() const override { return mBlock; }

  bool Start(AudioCallback callback, void* context, std::string* error) override
  {
    // Both are stored before startStream, because the device thread may enter OnAudio, which reads
    // them, before that call returns.
    mCallback = callback;
    mContext = context;
    try
    {
      mAudio->startStream();
      return true;
    }
    catch (const RtAudioError& e)
    {
      *error = std::string(mApiName) + ": " + e.getMessage();
      return false;
    }
  }

  void Stop() override
  {
    if (!mAudio) return;
    try
    {
      // Abort rather than stop: no draining is wanted, and RtAudio's JACK stop waits on a
      // condition with a mutex it does not hold.
      if (mAudio->isStreamRunning()) mAudio->abortStream();
      if (mAudio->isStreamOpen()) mAudio->closeStream();
    }
    catch (const RtAudioError&)
    {
      // The stream is gone either way; nothing more to close.
    }
    // With the pointer empty, Running reports false and a repeated Stop, such as the destructor's,
    // returns at once.
    mAudio.reset();
  }

  bool Running() const override { return mAudio && mAudio->isStreamRunning(); }
  // Relaxed order is enough: the count is a lone statistic and no other data is published through
  // it.
  uint64_t Underruns() const override { return mUnderruns.load(std::memory_order_relaxed); }

private:
  // The named device (the first whose name contains the text), else the default output.
  bool FindDevice(const std::string& name, unsigned int* device, std::string* error)
  {
    const unsigned int count = mAudio->getDeviceCount();
    if (count == 0)
    {
      *error = std::string(mApiName) + ": no audio device" +
               (mApi == RtAudio::UNIX_JACK ? " (is the JACK server running?)" : "");
      return false;
    }
    if (name.empty())
    {
      *device = mAudio->getDefaultOutputDevice();
      return true;
    }
    for (unsigned int i = 0; i < count; ++i)
    {
      const RtAudio::DeviceInfo info = mAudio->getDeviceInfo(i);
      // Two output channels are required because Open asks for a stereo stream; a device whose
      // probe failed has no usable channel count.
      if (info.probed && info.outputChannels >= 2 && info.name.find(name) != std::string::npos)
      {
        *device = i;
        return true;
      }
    }
    *error = std::string(mApiName) + ": no output device named \"" + name + "\"";
    return false;
  }

  // Static because RtAudio takes a plain function pointer; the object comes back through userData,
  // which Open passed as this.
  static int OnAudio(void* outputBuffer, void*, unsigned int nFrames, double, RtAudioStreamStatus status,
                     void* userData)
  {
    RtAudioOutput* self = static_cast<RtAudioOutput*>(userData);
    if (status & RTAUDIO_OUTPUT_UNDERFLOW) self->mUnderruns.fetch_add(1, std::memory_order_relaxed);
    float* left = static_cast<float*>(outputBuffer);
    // Non-interleaved channels lie one after the other in a single buffer: with 512 frames, left
    // is samples 0 to 511 and right starts at 512.
    self->mCallback(self->mContext, left, left + nFrames, nFrames);
    // Zero keeps the stream running; RtAudio takes 1 as a request to drain and stop, and 2 as an
    // abort.
    return 0;
  }

  RtAudio::Api mApi;
  // Prefix for error messages; the pointer is not copied, so it must outlive the object, as the
  // literals from MakeAudioOutput do.
  const char* mApiName;
  std::unique_ptr<RtAudio> mAudio;
  int mRate = 0;
  uint32_t mBlock = 0;
  AudioCallback mCallback = nullptr;
  void* mContext = nullptr;
  std::atomic<uint64_t> mUnderruns{0};
};

// No device: a thread that plays one block per block duration, on absolute deadlines so that
// the pace does not drift.
class TimerOutput : public AudioOutput
{
public:
  ~TimerOutput() override { Stop(); }

  bool Open(const AudioRequest& request, std::string* error) override
  {
    if (!request.device.empty())
    {
      *error = "none: --device needs an audio system (--audio jack, alsa or pulse)";
      return false;
    }
    mRate = request.rate > 0 ? request.rate : kDefaultRate;
    mBlock = request.block > 0 ? request.block : kDefaultBlock;
    mLeft.assign(mBlock, 0.0f);
    mRight.assign(mBlock, 0.0f);
    return true;
  }
  int Rate() const override { return mRate; }
  uint32_t Block() const override { return mBlock; }

  bool Start(AudioCallback callback, void* context, std::string*) override
  {
    // Set before the thread exists; otherwise Loop could read false on its first test and end
    // without playing a block.
    mRun.store(true, std::memory_order_release);
    // Stop must come between two Starts: assigning to a std::thread that is still joinable
    // terminates the process.
    mThread = std::thread([this, callback, context] { Loop(callback, context); });
    return true;
  }

  void Stop() override
  {
    mRun.store(false, std::memory_order_release);
    // The join can last for the rest of the current block's sleep. It also means Stop must not be
    // called from the callback, which would make the thread join itself.
    if (mThread.joinable()) mThread.join();
  }

  bool Running() const override { return mRun.load(std::memory_order_acquire); }
  uint64_t Underruns() const override { return 0; }

private:
  void Loop(AudioCallback callback, void* context)
  {
    // Nanoseconds per block, computed in floating point and truncated: 512 frames at 44100 Hz give
    // 11609977, short by less than a nanosecond.
    const long period = static_cast<long>(1e9 * mBlock / mRate);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    while (mRun.load(std::memory_order_acquire))
    {
      callback(context, mLeft.data(), mRight.data(), mBlock);
      deadline.tv_nsec += period;
      // Keeps tv_nsec below one second, as clock_nanosleep requires: 990000000 + 11609977 becomes
      // one more second and 1609977 ns. A loop, since a block may last longer than a second.
      while (deadline.tv_nsec >= 1000000000)
      {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
      }
      // A deadline already past returns immediately, so after a slow callback the next blocks
      // follow without sleeping until the schedule is caught up.
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    }
  }

  int mRate = 0;
  uint32_t mBlock = 0;
  std::vector<float> mLeft, mRight;
  std::atomic<bool> mRun{false};
  std::thread mThread;
};

}  // namespace

// The handler is global to the ALSA library, so it covers every later use in the process, not just
// this output.
void QuietenAlsaLibrary() { snd_lib_error_set_handler(&IgnoreAlsaMessage); }

std::unique_ptr<AudioOutput> MakeAudioOutput(const std::string& api)
{
  if (api == "jack") return std::unique_ptr<AudioOutput>(new RtAudioOutput(RtAudio::UNIX_JACK, "jack"));
  if (api == "alsa") return std::unique_ptr<AudioOutput>(new RtAudioOutput(RtAudio::LINUX_ALSA, "alsa"));
  if (api == "pulse") return std::unique_ptr<AudioOutput>(new RtAudioOutput(RtAudio::LINUX_PULSE, "pulse"));
  if (api == "none") return std::unique_ptr<AudioOutput>(new TimerOutput);
  return nullptr;
}

}  // namespace orvtools
