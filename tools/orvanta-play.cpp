// orvanta-play: the organ live. Opens the bundle as a host does, opens the audio device and
// initialises the unit at the device's rate and block size, then renders in the device's
// callback while live MIDI and an optional MIDI file play; records on request. The main
// thread sets up, opens the panel's window, waits for the end (the duration, Ctrl-C, the window
// closed, the device going away) and tears down in order, then prints one summary line. A
// display that goes away ends only the window: the take plays on. A start-up failure is one
// line on stderr and nothing else: no summary, and no recording in place of an earlier one.
// Exit status: 0 played, 1 a device or the recording failed, 2 bad command line or input.
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "host/Host.h"
#include "host/LivePlayer.h"
#include "host/MidiFile.h"
#include "host/Recorder.h"
#include "host/UnitOptions.h"
#include "tools/AudioOutput.h"
#include "tools/MidiInputs.h"
#include "tools/PlayOptions.h"
#include "x11/X11Window.h"

namespace
{

constexpr double kRecordRingSeconds = 4.0;
constexpr long kWaitNanoseconds = 10 * 1000 * 1000;
constexpr int kWaitMs = 10;
constexpr const char* kWindowTitle = "Orvanta";

volatile sig_atomic_t gStopSignal = 0;

void OnStopSignal(int signal) { gStopSignal = signal; }

// Ctrl-C and SIGTERM ask for a clean stop; a second one ends the process at once.
void CatchStopSignals()
{
  struct sigaction action
  {
  };
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int Fail(int code, const std::string& message)
{
  std::fprintf(stderr, "orvanta-play: %s\n", message.c_str());
  return code;
}

void OnAudio(void* context, float* left, float* right, uint32_t nFrames)
{
  static_cast<orvhost::LivePlayer*>(context)->RenderBlock(orvhost::MonotonicNanoseconds(), nFrames, left, right);
}

// All Notes Off on every channel, so that whatever the receive channel is, nothing hangs.
void AllNotesOff(orvhost::Instance& instance)
{
  for (uint8_t channel = 0; channel < 16; ++channel) instance.MidiEvent(0xB0 | channel, 123, 0);
}

class Player
{
public:
  explicit Player(const orvtools::PlayOptions& options) : mOptions(options) {}
  int Run();

private:
  int OpenUnit();
  int OpenAudio();
  int Play();
  void OpenWindow();
  void WindowGone();
  void CloseWindow();
  void Stop();
  void PrintSummary() const;

  const orvtools::PlayOptions& mOptions;
  orvhost::MidiFile mSong;
  std::unique_ptr<orvhost::Bundle> mBundle;
  std::unique_ptr<orvhost::Instance> mInstance;
  std::unique_ptr<orvtools::AudioOutput> mOutput;
  std::unique_ptr<orvhost::Recorder> mRecorder;
  std::unique_ptr<orvhost::LivePlayer> mPlayer;
  AUView* mView = nullptr;
  std::unique_ptr<X11Window> mWindow;
  orvtools::MidiInputs mMidi;
  uint64_t mUnderruns = 0;
  bool mStarted = false;  // the stream ran: there is a take to finish and sum up
  bool mDeviceLost = false;
};

int Player::OpenUnit()
{
  std::string error;
  mBundle = orvhost::Bundle::Open(mOptions.unit.bundle, &error);
  if (!mBundle) return Fail(2, error);
  OSStatus status = noErr;
  mInstance = orvhost::Instance::Open(*mBundle, &status);
  if (!mInstance) return Fail(1, "opening the component failed (status " + std::to_string(status) + ")");
  if (!orvhost::CheckRegistration(*mBundle, *mInstance, &error))
    return Fail(1, "the bundle's registration disagrees with the component: " + error);
  return 0;
}

int Player::OpenAudio()
{
  mOutput = orvtools::MakeAudioOutput(mOptions.audio);
  orvtools::AudioRequest request;
  request.device = mOptions.device;
  request.rate = mOptions.unit.rateGiven ? mOptions.unit.rate : 0;
  request.block = mOptions.unit.blockGiven ? mOptions.unit.block : 0;
  std::string error;
  if (!mOutput || !mOutput->Open(request, &error)) return Fail(1, "audio device: " + error);
  if (mOptions.unit.rateGiven && mOutput->Rate() != mOptions.unit.rate)
    return Fail(1, "audio device: it runs at " + std::to_string(mOutput->Rate()) + " Hz, not the " +
                       std::to_string(mOptions.unit.rate) + " Hz asked for");
  return 0;
}

int Player::Play()
{
  std::string error;
  const int rate = mOutput->Rate();
  if (int code = orvhost::SetUpUnit(*mInstance, rate, mOutput->Block(), &error)) return Fail(code, error);
  if (int code = orvhost::ApplyPresetAndParams(*mInstance, mOptions.unit, &error)) return Fail(code, error);

  orvhost::LivePlayerSetup setup;
  setup.sampleRate = rate;
  setup.maxFrames = mOutput->Block();
  setup.fileEvents = orvhost::ToTimedMidi(mSong, rate);
  setup.liveInputs = 1 + static_cast<int>(mOptions.midiIn.size());
  setup.stopAfterFrames = static_cast<uint64_t>(std::llround(mOptions.seconds * rate));
  if (!mOptions.record.empty())
  {
    const size_t ringFrames = static_cast<size_t>(kRecordRingSeconds * rate) + 8 * size_t(mOutput->Block());
    mRecorder = orvhost::Recorder::Start(mOptions.record, rate, ringFrames, &error);
    if (!mRecorder) return Fail(1, error);
    setup.recorder = mRecorder.get();
  }
  mPlayer.reset(new orvhost::LivePlayer(*mInstance, std::move(setup)));

  const std::string midiApi = mOptions.audio == "jack" ? "jack" : "alsa";
  if (!mMidi.Open(midiApi, mOptions.midiIn, mPlayer.get(), &error))
  {
    if (!mOptions.midiIn.empty()) return Fail(1, error);
    std::fprintf(stderr, "orvanta-play: no live MIDI input: %s\n", error.c_str());
  }
  if (mOptions.window) OpenWindow();
  if (!mOutput->Start(&OnAudio, mPlayer.get(), &error)) return Fail(1, "audio device: " + error);
  mStarted = true;

  // This thread is the panel's GUI thread: it pumps the window's events and the view's timer.
  const timespec nap{0, kWaitNanoseconds};
  while (!gStopSignal && !mPlayer->Finished() && mOutput->Running())
  {
    if (!mWindow)
      nanosleep(&nap, nullptr);
    else if (!mWindow->Pump(kWaitMs))
    {
      if (!mWindow->DisplayLost()) break;  // the window was closed
      WindowGone();
    }
  }
  mDeviceLost = !gStopSignal && !mPlayer->Finished() && !mOutput->Running();
  return 0;
}

// The panel in a window of its own; without a display the player plays on without it.
void Player::OpenWindow()
{
  std::string error = "the component offers no editor view";
  mView = static_cast<AUView*>(mInstance->OpenCocoaView());
  if (mView) mWindow = X11Window::Open(mView, kWindowTitle, &error);
  if (mWindow) return;
  std::fprintf(stderr, "orvanta-play: playing without the panel: %s\n", error.c_str());
  CloseWindow();
}

// The X server went away, not the player: the take goes on as without a display from the start.
void Player::WindowGone()
{
  std::fprintf(stderr, "orvanta-play: playing on without the panel: the X display %s went away\n",
               mWindow->DisplayName().c_str());
  CloseWindow();
}

// The view first (a press still held ends there), then its window.
void Player::CloseWindow()
{
  if (mView) mView->Close();
  mView = nullptr;
  mWindow.reset();
}

// The order matters: no more frames into the file, the panel closed (it plays no more), no more
// notes, no more MIDI arriving, the stream closed (so the callback is over), then the unit, then
// the file.
void Player::Stop()
{
  if (mPlayer) mPlayer->StopRecording();
  CloseWindow();
  if (mInstance) AllNotesOff(*mInstance);
  mMidi.Close();
  if (mOutput)
  {
    mOutput->Stop();
    mUnderruns = mOutput->Underruns();
  }
  if (mInstance) mInstance->Uninitialize();
  mInstance.reset();
}

void Player::PrintSummary() const
{
  const double rate = mOutput ? mOutput->Rate() : 0.0;
  const double seconds = rate > 0.0 ? static_cast<double>(mPlayer->FramesPlayed()) / rate : 0.0;
  std::printf("orvanta-play: %.3f s played, %llu blocks rendered, %llu underruns, worst block %.4f of its duration",
              seconds, static_cast<unsigned long long>(mPlayer->BlocksRendered()),
              static_cast<unsigned long long>(mUnderruns), mPlayer->WorstBlockFraction());
  if (const uint64_t dropped = mPlayer->MidiDropped())
    std::printf(", %llu MIDI messages dropped", static_cast<unsigned long long>(dropped));
  std::printf("\n");
}

int Player::Run()
{
  CatchStopSignals();  // a Ctrl-C while starting up stops as soon as the stream runs
  std::string error;
  if (!mOptions.midiPath.empty() && !orvhost::ReadMidiFile(mOptions.midiPath, &mSong, &error))
    return Fail(2, "bad MIDI file: " + error);
  int code = OpenUnit();
  if (code == 0) code = OpenAudio();
  if (code == 0) code = Play();
  Stop();
  if (mRecorder && !mStarted)
    mRecorder->Discard();  // nothing was played: a file of that name stays as it was
  else if (mRecorder && !mRecorder->Finish(&error) && code == 0)
    code = Fail(1, error);
  if (mStarted) PrintSummary();
  if (mDeviceLost && code == 0) code = Fail(1, "audio device: the stream stopped (did the server go away?)");
  return code;
}

}  // namespace

int main(int argc, char** argv)
{
  orvtools::PlayOptions options;
  std::string error;
  if (!orvtools::ParsePlayOptions(argc, argv, &options, &error)) return Fail(2, error + " (see --help)");
  if (options.help)
  {
    std::fputs(orvtools::kPlayUsage, stdout);
    return 0;
  }
  orvtools::QuietenAlsaLibrary();
  return Player(options).Run();
}
