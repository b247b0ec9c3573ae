// Helpers for the tone generator's table, output-stage and phase-advance tests: an instrument
// built directly at a sample rate, snapshots of its tables, and a block render. The test thread
// plays the host's threads; no worker is started.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/WaveBuild.h"
#include "iplug/IPlugAU.h"
#include "shell/Orvax.h"

namespace tone_test
{

struct Instrument
{
  std::unique_ptr<IPlugAU> plug{MakePlug()};
  Orvax* o = static_cast<Orvax*>(plug.get());

  Instrument() = default;
  explicit Instrument(double sampleRate) { ResetAt(sampleRate); }

  void ResetAt(double sampleRate)
  {
    o->SetSampleRate(sampleRate);
    o->Reset();
  }

  // One block through the render call; returns channel 0 (channel 1 is checked to match).
  std::vector<double> Render(int n)
  {
    std::vector<double> left(static_cast<size_t>(n), 1.0), right(static_cast<size_t>(n), 1.0);
    double* outputs[2] = {left.data(), right.data()};
    o->ProcessDoubleReplacing(nullptr, outputs, n);
    EXPECT_EQ(left, right);
    return left;
  }
};

inline int Ovs(int g) { return wavebuild::OversamplingFactor(g); }

// Every table pointer and allocated length of subsystem 1, for checks of the all-released state.
inline void ExpectAllTablesReleased(const Orvax* o)
{
  EXPECT_EQ(o->mStepTbl, nullptr);
  EXPECT_EQ(o->mStepCap, 0);
  for (int g = 0; g < kNumGenerators; ++g)
  {
    EXPECT_EQ(o->mWaveTbl[g], nullptr) << "g = " << g;
    EXPECT_EQ(o->mWaveCap[g], 0) << "g = " << g;
  }
  EXPECT_EQ(o->mChatTbl, nullptr);
  EXPECT_EQ(o->mChatLen, 0);
  EXPECT_EQ(o->mClickTbl, nullptr);
  EXPECT_EQ(o->mClickCap, 0);
  EXPECT_EQ(o->mVibTbl, nullptr);
  EXPECT_EQ(o->mVibCap, 0);
  EXPECT_EQ(o->mRenewTbl, nullptr);
  EXPECT_EQ(o->mRenewCap, 0);
  EXPECT_FALSE(o->mTablesValid);
}

inline std::vector<float> Copy(const float* table, int n) { return std::vector<float>(table, table + n); }

// Bit-exact comparison (NaN-safe, -0 differs from +0).
inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace tone_test
