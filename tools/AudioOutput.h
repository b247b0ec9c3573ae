// The player's audio device: a stereo output stream through RtAudio (JACK, ALSA or PulseAudio),
// or a timer that asks for blocks at real-time pace when there is no device ("none"). The
// callback runs on the device's (or the timer's) thread; opening, starting and stopping run
// on the player's main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orvtools
{

// Fills one block of the two channels, on the device's thread.
using AudioCallback = void (*)(void* context, float* left, float* right, uint32_t nFrames);

struct AudioRequest
{
  std::string device;  // empty: the default output; else a device whose name contains this
  int rate = 0;        // 0: the device's own rate
  uint32_t block = 0;  // 0: the device's own block size (JACK always uses the server's)
};

class AudioOutput
{
public:
  virtual ~AudioOutput() = default;
  // Opens the stream; false with one line that says what the device refused.
  virtual bool Open(const AudioRequest& request, std::string* error) = 0;
  // The rate and block size the device gave, valid after Open.
  virtual int Rate() const = 0;
  virtual uint32_t Block() const = 0;
  virtual bool Start(AudioCallback callback, void* context, std::string* error) = 0;
  // Stops and closes the stream; once it returns the callback runs no more.
  virtual void Stop() = 0;
  // False once a started stream has ended by itself (the device or server went away).
  virtual bool Running() const = 0;
  // Gaps the device reported.
  virtual uint64_t Underruns() const = 0;
};

// ALSA's library prints its own lines on stderr for every failed lookup (no sound card, no
// sequencer); the player reports failures itself, once. Call before opening anything.
void QuietenAlsaLibrary();

// "jack", "alsa", "pulse" or "none"; null for any other name.
std::unique_ptr<AudioOutput> MakeAudioOutput(const std::string& api);

}  // namespace orvtools
