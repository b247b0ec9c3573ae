// Regression: a tuning changed with "QC" off while its semitone's renewal is still queued. The
// queued builds read the tuning when they start, so they build for the new tuning, while the
// record of the tuning the tables were built for (mTuneApplied) keeps the one they were queued
// for. When the tuning then returns to that value and "QC" is switched on, nothing is renewed:
// the tables stay built for a tuning the instrument no longer has. Found by the concurrency soak
// (tests/Soak_test.cpp); here as a fixed sequence through the component entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "au/AUComponent.h"
#include "au/ComponentCall.h"
#include "shell/Entry.h"
#include "shell/Orvax.h"

namespace
{

constexpr double kRate = 8000.0;

struct Unit
{
  ComponentInstanceRecord record{};
  Unit()
  {
    Call(kComponentOpenSelect, {reinterpret_cast<intptr_t>(&record)});
    const Float64 rate = kRate;
    Call(kAudioUnitSetPropertySelect, {kAUProp_SampleRate, kAUScope_Global, 0, reinterpret_cast<intptr_t>(&rate),
                                       static_cast<intptr_t>(sizeof rate)});
    Call(kAudioUnitInitializeSelect, {});
  }
  ~Unit() { Call(kComponentCloseSelect, {reinterpret_cast<intptr_t>(&record)}); }
  Orvax* Plug() { return static_cast<Orvax*>(static_cast<IPlugAU*>(record.storage)); }
  OSStatus Call(int16_t what, std::initializer_list<ComponentArg> args)
  {
    return CallComponent(Orvax_Entry, record.storage, what, args);
  }
  void SetParameter(UInt32 id, float value)
  {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Call(kAudioUnitSetParameterSelect, {id, kAUScope_Global, 0, static_cast<intptr_t>(bits), 0});
  }
  void Render()
  {
    float left[512], right[512];
    AudioBufferList list{};
    list.mNumberBuffers = 2;
    list.mBuffers[0] = AudioBuffer{1, sizeof left, left};
    list.mBuffers[1] = AudioBuffer{1, sizeof right, right};
    AudioTimeStamp stamp{0.0};
    UInt32 flags = 0;
    Call(kAudioUnitRenderSelect, {reinterpret_cast<intptr_t>(&flags), reinterpret_cast<intptr_t>(&stamp), 0, 512,
                                  reinterpret_cast<intptr_t>(&list)});
  }
  // Renders (giving the worker real time) until no renewal is pending; false if it never ends.
  bool RenderUntilRenewed()
  {
    for (int b = 0; b < 3000; ++b)
    {
      Render();
      if (Plug()->mRenewIdle) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

}  // namespace

TEST(TuningRenewalRegression, TuningChangedWithQcOffWhileQueuedIsRenewedWhenQcReturns)
{
  Unit played;
  played.Render();                          // audio has started: changes go to the worker
  played.SetParameter(kTuneCParam, 30.0f);  // queued for +30 cents
  played.SetParameter(kQCParam, 0.0f);
  played.SetParameter(kTuneCParam, -40.0f);  // "QC" off: only the pitch changes...
  ASSERT_TRUE(played.RenderUntilRenewed());  // ...but the queued builds start now, at -40
  played.SetParameter(kTuneCParam, 30.0f);
  played.SetParameter(kQCParam, 1.0f);  // must renew: the tables are not built for +30
  ASSERT_TRUE(played.RenderUntilRenewed());

  Unit reference;  // +30 before any render: rebuilt at once, in place
  reference.SetParameter(kTuneCParam, 30.0f);
  const Orvax* a = played.Plug();
  const Orvax* b = reference.Plug();
  for (int g = 0; g < kNumGenerators; g += kNumSemitones)
  {
    ASSERT_EQ(a->mWaveLen[g], b->mWaveLen[g]) << "generator " << g << " keeps a table for another tuning";
    EXPECT_EQ(std::memcmp(a->mWaveTbl[g], b->mWaveTbl[g], sizeof(float) * static_cast<size_t>(a->mWaveLen[g] + 1)), 0)
        << "generator " << g;
  }
}
