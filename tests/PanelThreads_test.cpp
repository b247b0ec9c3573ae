// The panel under three threads at once, through the built bundle as a host drives it: the
// GUI thread presses, drags, turns the wheel and ticks the view while a render thread plays
// notes and a host thread sets parameters, selects presets and restores states (which opens
// the settings page). Run under ThreadSanitizer in CI: no race, no deadlock. Afterwards the
// frame shows the final values: it equals the frame of a fresh instance given the same state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "au/AUStateDict.h"
#include "host/Host.h"
#include "host/PanelView.h"
#include "shell/OrvaxIds.h"

namespace
{

constexpr int kRounds = 60;
constexpr UInt32 kBlock = 128;

struct Unit
{
  std::unique_ptr<orvhost::Instance> instance;
  std::unique_ptr<orvhost::PanelView> view;
};

void OpenUnit(const orvhost::Bundle& bundle, Unit* unit)
{
  unit->instance = orvhost::Instance::Open(bundle);
  ASSERT_TRUE(unit->instance);
  ASSERT_EQ(unit->instance->SetMaxFrames(kBlock), noErr);
  ASSERT_EQ(unit->instance->Initialize(), noErr);
  ASSERT_EQ(unit->instance->Reset(), noErr);
  std::string error;
  unit->view = orvhost::PanelView::Open(*unit->instance, &error);
  ASSERT_TRUE(unit->view) << error;
}

// The unit's state with the flag that says the settings page is open.
std::vector<uint8_t> StateWithSettingsOpen(orvhost::Instance& instance)
{
  std::vector<uint8_t> bytes;
  EXPECT_EQ(instance.GetClassInfo(&bytes), noErr);
  AUStateDict state;
  EXPECT_TRUE(state.Decode(bytes.data(), bytes.size()));
  std::vector<uint8_t> data;
  EXPECT_TRUE(state.GetData("data", &data));
  const int32_t open = 2;
  if (data.size() >= sizeof open) std::memcpy(data.data(), &open, sizeof open);
  state.SetData("data", data.data(), static_cast<int>(data.size()));
  bytes.clear();
  state.Encode(&bytes);
  return bytes;
}

void PlayNotes(orvhost::Instance& instance, const std::atomic<bool>& stop)
{
  std::vector<float> left(kBlock), right(kBlock);
  for (int block = 0; !stop.load(); ++block)
  {
    const uint8_t note = static_cast<uint8_t>(48 + block % 49);
    instance.MidiEvent(block % 2 ? 0x80 : 0x90, note, 100);
    instance.MidiEvent(0xB0, 12, static_cast<uint8_t>(block % 128));  // the 16' drawbar by controller
    instance.RenderFast(kBlock, left.data(), right.data());
  }
}

void ChangeAsHost(orvhost::Instance& instance, const std::vector<uint8_t>& openState)
{
  for (int round = 0; round < kRounds; ++round)
  {
    instance.SetParameter(kSwellParam, static_cast<Float32>(round % 10));
    instance.SetParameter(kVibratoParam, static_cast<Float32>(round % 2));
    instance.SelectPreset(round % 32);
    if (round % 5 == 0) instance.SetClassInfo(openState);
  }
}

// Presses over the main page's vibrato switch and drawbars and the settings page's sliders.
void UseThePanel(orvhost::PanelView& view, const std::atomic<bool>& stop)
{
  static const int kPoints[][2] = {{130, 480}, {35, 400}, {620, 170}, {400, 75}, {25, 535}, {450, 300}};
  for (int i = 0; !stop.load(); ++i)
  {
    const int* p = kPoints[i % 6];
    view.Press(p[0], p[1], i % 7 == 0 ? static_cast<unsigned>(kAUViewMod_Command) : 0u);
    view.Drag(p[0] + 5, p[1] + 3);
    view.Wheel(p[0], p[1], 1.0f, kAUViewMod_Shift);
    view.Release(p[0] + 5, p[1] + 3);
    view.Tick();
  }
}

TEST(PanelThreads, PressesRenderingAndHostChangesTogether)
{
  std::string error;
  std::unique_ptr<orvhost::Bundle> bundle = orvhost::Bundle::Open(ORVAX_BUNDLE_DIR, &error);
  ASSERT_TRUE(bundle) << error;
  Unit unit;
  ASSERT_NO_FATAL_FAILURE(OpenUnit(*bundle, &unit));
  const std::vector<uint8_t> openState = StateWithSettingsOpen(*unit.instance);

  std::atomic<bool> stop{false};
  std::thread render(PlayNotes, std::ref(*unit.instance), std::cref(stop));
  std::thread host([&] {
    ChangeAsHost(*unit.instance, openState);
    stop.store(true);
  });
  UseThePanel(*unit.view, stop);
  host.join();
  render.join();

  // The final values, and a fresh unit given the same state, draw the same frame, once the
  // notes the render thread left sounding have been let go and have died away.
  ASSERT_EQ(unit.instance->MidiEvent(0xB0, 123, 0), noErr);
  std::vector<float> left(kBlock), right(kBlock);
  for (int block = 0; block < 100; ++block) ASSERT_EQ(unit.instance->Render(kBlock, left.data(), right.data()), noErr);
  ASSERT_EQ(unit.instance->SetParameter(kDrawbar16Param, 3.0f), noErr);
  ASSERT_EQ(unit.instance->SetParameter(kVibratoParam, 1.0f), noErr);
  std::vector<uint8_t> finalState;
  ASSERT_EQ(unit.instance->GetClassInfo(&finalState), noErr);
  unit.view->Tick();
  unit.view->Tick();
  Unit fresh;
  ASSERT_NO_FATAL_FAILURE(OpenUnit(*bundle, &fresh));
  ASSERT_EQ(fresh.instance->SetClassInfo(finalState), noErr);
  fresh.view->Tick();
  const AUViewFrame a = unit.view->Frame(), b = fresh.view->Frame();
  ASSERT_EQ(a.width, b.width);
  long differing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) differing += orvhost::FramePixel(a, x, y) != orvhost::FramePixel(b, x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
