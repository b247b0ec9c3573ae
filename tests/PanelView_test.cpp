// The editor view as a host opens and drives it: through the built bundle's view factory, with
// mouse events, ticks and the frame, and the notifications the host receives for a panel edit.
#include "host/PanelView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "host/Host.h"
#include "shell/OrvaxIds.h"

namespace
{

struct Heard
{
  UInt32 type, paramID;
  bool operator==(const Heard& o) const { return type == o.type && paramID == o.paramID; }
};

// What the host's listener is told, on the component's delivery thread.
class HeardLog
{
public:
  void Add(UInt32 type, UInt32 paramID)
  {
    std::lock_guard<std::mutex> lock(mLock);
    mHeard.push_back({type, paramID});
    mTold.notify_all();
  }
  // The notifications once there are n of them (or what came within a generous bound).
  std::vector<Heard> WaitFor(size_t n)
  {
    std::unique_lock<std::mutex> lock(mLock);
    mTold.wait_for(lock, std::chrono::seconds(20), [&] { return mHeard.size() >= n; });
    return mHeard;
  }

private:
  std::mutex mLock;
  std::condition_variable mTold;
  std::vector<Heard> mHeard;
};

class HostView : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    bundle = orvhost::Bundle::Open(ORVAX_BUNDLE_DIR, &error);
    ASSERT_TRUE(bundle) << error;
    instance = orvhost::Instance::Open(*bundle);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->Initialize(), noErr);
    ASSERT_EQ(instance->Reset(), noErr);
    instance->SetEventListener([this](UInt32 type, UInt32 id) { heard.Add(type, id); });
    view = orvhost::PanelView::Open(*instance, &error);
    ASSERT_TRUE(view) << error;
    view->Tick();
  }
  void TearDown() override
  {
    view.reset();
    instance->SetEventListener(nullptr);
    instance.reset();
  }
  std::unique_ptr<orvhost::Bundle> bundle;
  std::unique_ptr<orvhost::Instance> instance;
  std::unique_ptr<orvhost::PanelView> view;
  HeardLog heard;
};

// The vibrato switch at (123, 474) on the main page.
constexpr int kVibratoX = 130, kVibratoY = 480;

TEST_F(HostView, TheFactoryGivesAViewOfThePanelAtItsTickRate)
{
  EXPECT_EQ(view->Description(), "Orvanta View");
  EXPECT_EQ(view->TicksPerSecond(), 24);
  const AUViewFrame frame = view->Frame();
  EXPECT_EQ(frame.width, 900);
  EXPECT_EQ(frame.height, 546);
  EXPECT_EQ(orvhost::FramePixel(frame, 450, 100) >> 24, 0xFFu) << "the background is opaque";
}

TEST_F(HostView, AClickOnTheVibratoSwitchIsAChangeInsideAGesture)
{
  Float32 before = 0.0f, after = 0.0f;
  instance->GetParameter(kVibratoParam, &before);
  const uint32_t pixelBefore = orvhost::FramePixel(view->Frame(), kVibratoX, kVibratoY);
  view->Press(kVibratoX, kVibratoY);
  view->Release(kVibratoX, kVibratoY);
  instance->GetParameter(kVibratoParam, &after);
  EXPECT_EQ(after, 1.0f - before);
  EXPECT_EQ(heard.WaitFor(3), (std::vector<Heard>{{kAUEvent_ParameterValueChange, kVibratoParam},
                                                  {kAUEvent_BeginParameterChangeGesture, kVibratoParam},
                                                  {kAUEvent_EndParameterChangeGesture, kVibratoParam}}));
  EXPECT_EQ(orvhost::FramePixel(view->Frame(), kVibratoX, kVibratoY), pixelBefore) << "drawn only at a tick";
  EXPECT_TRUE(view->Tick());
  EXPECT_NE(orvhost::FramePixel(view->Frame(), kVibratoX, kVibratoY), pixelBefore);
}

TEST_F(HostView, AHostChangeIsDrawnAtTheNextTick)
{
  const uint32_t pixelBefore = orvhost::FramePixel(view->Frame(), kVibratoX, kVibratoY);
  ASSERT_EQ(instance->SetParameter(kVibratoParam, 1.0f), noErr);
  EXPECT_TRUE(view->Tick());
  EXPECT_NE(orvhost::FramePixel(view->Frame(), kVibratoX, kVibratoY), pixelBefore);
  view->Tick();  // the one more redraw a value from the plug-in asks for
  EXPECT_FALSE(view->Tick()) << "nothing left to draw";
}

TEST_F(HostView, ClosingTheViewWithAPressHeldEndsTheGesture)
{
  view->Press(kVibratoX, kVibratoY);
  view.reset();
  const std::vector<Heard> told = heard.WaitFor(3);  // change, begin, end
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told.back(), (Heard{kAUEvent_EndParameterChangeGesture, kVibratoParam}));
  view = orvhost::PanelView::Open(*instance, nullptr);
  ASSERT_TRUE(view) << "the view opens again";
}

TEST_F(HostView, AWheelMovementThatIsNoNumberMovesNothing)
{
  Float32 before = 0.0f, after = 0.0f;
  instance->GetParameter(kVibratoParam, &before);
  view->Wheel(kVibratoX, kVibratoY, std::numeric_limits<float>::quiet_NaN());
  instance->GetParameter(kVibratoParam, &after);
  EXPECT_EQ(after, before);
}

}  // namespace
