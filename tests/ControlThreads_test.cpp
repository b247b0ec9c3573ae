// The drawbars, sliders and keyboard while three threads meet on them: the GUI thread plays the
// keyboard, pulls drawbars, drags sliders and redraws; the render thread renders and applies
// drawbar controllers, pushing their values to the drawbars; a host thread sets parameters,
// the receive channel among them (the keyboard's status bytes). Meant for the ThreadSanitizer
// build, where every data race is an error; afterwards no key may be left sounding.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "panel/Keyboard.h"
#include "tests/PanelControlKit.h"

namespace
{

using panel_test::Mouse;

constexpr int kBlock = 64;

void RenderBlock(Orvax& plug)
{
  std::vector<double> left(kBlock), right(kBlock);
  double* outputs[2] = {left.data(), right.data()};
  plug.ProcessDoubleReplacing(nullptr, outputs, kBlock);
}

void HostSet(Orvax& plug, int paramIdx, double value)
{
  WDL_MutexLock lock(&plug.mMutex);
  plug.GetParam(paramIdx)->Set(value);
  plug.GetGUI()->SetParameterFromPlug(paramIdx, value, false);
  plug.OnParamChange(paramIdx);
}

void HostMidi(Orvax& plug, uint8_t status, uint8_t data1, uint8_t data2)
{
  IMidiMsg msg(0, status, data1, data2);
  WDL_MutexLock lock(&plug.mMutex);
  plug.ProcessMidiMsg(&msg);
}

}  // namespace

TEST(ControlThreads, KeyboardDrawbarsAndSlidersWhileTheInstrumentRunsAndTheHostSets)
{
  // A plain instance: a recording one would itself race on its records.
  std::unique_ptr<IPlugAU> owner(MakePlug());
  Orvax& plug = *static_cast<Orvax*>(owner.get());
  {
    WDL_MutexLock lock(&plug.mMutex);
    plug.OnParamReset();
    plug.SetSampleRate(8000.0);
    plug.Reset();
  }
  ASSERT_TRUE(plug.mReady);
  plug.HideSettings(false);

  std::atomic<bool> done{false};
  std::thread render([&] {
    while (!done) RenderBlock(plug);
  });
  std::thread host([&] {
    for (int i = 0; !done; ++i)
    {
      HostSet(plug, kChannelParam, i % 2);  // "Any" and channel 1: the keyboard plays on 1
      HostSet(plug, kDrawbar8Param, i % 9);
      HostSet(plug, kVolumeParam, -6.0 - i % 10);
      HostMidi(plug, 0xB0, 12, static_cast<uint8_t>(i % 128));  // the 16' drawbar's controller
    }
  });

  Mouse mouse{plug.GetGUI()};
  for (int round = 0; round < 40; ++round)
  {
    mouse.Press(190 + round * 16, 500);  // a key
    for (int x = 190 + round * 16; x < 400 + round * 8; x += 23)
    {
      mouse.Drag(x, 480);
      plug.GetGUI()->Tick();
    }
    mouse.Release(400, 480);
    mouse.Wheel(36, 460, round % 3 - 1);     // main 16' drawbar
    mouse.Press(158, 150);                   // settings 8' drawbar
    mouse.Drag(158, 150 + round % 20 - 10);  // pulled a little
    mouse.Release(158, 150);
    mouse.Press(609 + round * 3, 145);  // volume slider
    mouse.Drag(640, 145);
    mouse.Release(640, 145);
    plug.GetGUI()->Tick();
  }
  done = true;
  render.join();
  host.join();

  // Every note the keyboard sent has its note-off: rendering on, every key falls silent.
  for (int i = 0; i < 400 && plug.mNumActiveKeys != 0; ++i) RenderBlock(plug);
  EXPECT_EQ(plug.mNumActiveKeys, 0);
  auto* keyboard = dynamic_cast<IKeyboardControl*>(plug.GetGUI()->GetControl(kKeyboardCtrl));
  ASSERT_NE(keyboard, nullptr);
  EXPECT_EQ(keyboard->HeldKey(), -1);
}
