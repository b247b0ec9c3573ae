// The on-screen keyboard: the hit test and velocity of every zone, the messages it hands to the
// instrument for each mouse sequence, the receive channel's status bytes, a press whose release
// is lost, and the drawing from the key records.
#include "panel/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/PanelControlKit.h"

namespace
{

using panel_test::Mouse;
using panel_test::PanelOrvax;
using panel_test::RecordingGraphics;

// The panel's keyboard: (186, 383), 29 white keys of 23 pixels; its key height comes from the
// image.
constexpr int kLeft = 186, kTop = 383;

// A keyboard on sizes of our choosing, away from the panel: white keys 23 wide and 100 high,
// black keys 14 wide and 70 high, at (10, 20), so that (10, 20) to (677, 120) is the keyboard.
struct TestKeyboard
{
  explicit TestKeyboard(IPlugBase* plug)
      : white(nullptr, 23, 600, 6),
        black(nullptr, 14, 70, 1),
        keyboard(plug, 10, 20, 48, 4, &white, &black, Orvax::mKeyCoords)
  {
  }
  IBitmap white, black;
  IKeyboardControl keyboard;
};

// The instrument as the keyboard reaches it: every message handed to ProcessMidiMsg, as it was
// handed in.
class MidiOrvax : public PanelOrvax
{
public:
  void ProcessMidiMsg(IMidiMsg* msg) override
  {
    mSent.push_back(*msg);
    PanelOrvax::ProcessMidiMsg(msg);
  }
  std::vector<IMidiMsg> mSent;
};

std::string Describe(const std::vector<IMidiMsg>& msgs)
{
  std::string out;
  char one[32];
  for (const IMidiMsg& m : msgs)
  {
    std::snprintf(one, sizeof one, "%02X %d %d @%d; ", m.mStatus, m.mData1, m.mData2, m.mOffset);
    out += one;
  }
  return out;
}

IKeyboardControl* PanelKeyboard(PanelOrvax& plug) { return dynamic_cast<IKeyboardControl*>(plug.Ctrl(kKeyboardCtrl)); }

int KeyHeight(PanelOrvax& plug) { return plug.Ctrl(kKeyboardCtrl)->GetRECT()->H(); }

// The velocity of a press dy pixels below the top of a key h pixels long.
int VelocityAt(int dy, int h) { return static_cast<int>(static_cast<double>(dy) / h * 126.0 + 0.5) + 1; }

}  // namespace

TEST(Keyboard, ThePanelsKeyboardCoversItsKeys)
{
  PanelOrvax plug;
  IKeyboardControl* kb = PanelKeyboard(plug);
  ASSERT_NE(kb, nullptr);
  const IBitmap white = plug.GetGUI()->LoadIBitmap(112, "img/black_keys.png", 6);
  EXPECT_EQ(*kb->GetRECT(), IRECT(kLeft, kTop, kLeft + 29 * white.W, kTop + white.FrameHeight()));
  EXPECT_EQ(*kb->GetTargetRECT(), *kb->GetRECT());
  EXPECT_EQ(kb->ParamIdx(), -1);
  EXPECT_TRUE(kb->MouseDblAsSingleClick());
  EXPECT_EQ(kb->HeldKey(), -1);
  EXPECT_EQ(kb->mNoteOnStatus, 0x90);
  EXPECT_EQ(kb->mNoteOffStatus, 0x80);
}

TEST(Keyboard, MouseKeyOfEveryZoneOfAnOctaveAndTheTopKey)
{
  PanelOrvax plug;
  TestKeyboard t(&plug);
  IKeyboardControl& kb = t.keyboard;
  struct Case
  {
    int dx, dy, key;
  };
  const Case cases[] = {
      // The upper zone (dy < 70): the black keys at their offsets, 14 wide, the white keys
      // beside them.
      {0, 0, 0},
      {12, 0, 0},
      {13, 0, 1},
      {26, 69, 1},
      {27, 0, 2},
      {38, 0, 2},
      {39, 0, 3},
      {52, 0, 3},
      {53, 0, 4},
      {68, 0, 4},
      {69, 0, 5},
      {81, 0, 5},
      {82, 0, 6},
      {95, 0, 6},
      {96, 0, 7},
      {106, 0, 7},
      {107, 0, 8},
      {120, 0, 8},
      {121, 0, 9},
      {130, 0, 9},
      {131, 0, 10},
      {144, 0, 10},
      {145, 0, 11},
      {160, 0, 11},
      // Below the black keys' end (dy 70): the white key under the black key's x.
      {13, 70, 0},
      {23, 70, 2},
      {26, 70, 2},
      {39, 70, 2},
      {46, 70, 4},
      {82, 70, 5},
      {92, 70, 7},
      {107, 70, 7},
      {115, 70, 9},
      {131, 70, 9},
      {138, 99, 11},
      // Further octaves, and the top zone: always the top key.
      {161 + 13, 0, 13},
      {161 + 92, 99, 19},
      {3 * 161 + 131, 10, 46},
      {644, 0, 48},
      {644 + 13, 0, 48},
      {666, 99, 48},
  };
  for (const Case& c : cases) EXPECT_EQ(kb.GetMouseKey(10 + c.dx, 20 + c.dy), c.key) << "dx " << c.dx << " dy " << c.dy;

  // Outside the rectangle: none, and the velocity stays as the last key left it.
  ASSERT_EQ(kb.GetMouseKey(10, 20), 0);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{9, 50}, {677, 50}, {50, 19}, {50, 120}, {-5, -5}})
  {
    EXPECT_EQ(kb.GetMouseKey(x, y), -1) << x << "," << y;
    EXPECT_EQ(kb.Velocity(), 1);
  }
}

TEST(Keyboard, VelocityGrowsWithTheDepthOnEachKeysOwnLength)
{
  PanelOrvax plug;
  TestKeyboard t(&plug);
  IKeyboardControl& kb = t.keyboard;
  struct Case
  {
    int dx, dy, velocity;
  };
  const Case cases[] = {
      {0, 0, 1},       // the top edge of a white key
      {0, 99, 126},    // the bottom row of a 100-pixel white key
      {0, 50, 64},     // halfway
      {13, 14, 26},    // C# 14 pixels down a 70-pixel black key
      {13, 69, 125},   // the bottom row of the black key
      {26, 70, 89},    // just below it: the white key's length counts
      {650, 99, 126},  // the top key
  };
  for (const Case& c : cases)
  {
    ASSERT_NE(kb.GetMouseKey(10 + c.dx, 20 + c.dy), -1);
    EXPECT_EQ(kb.Velocity(), c.velocity) << "dx " << c.dx << " dy " << c.dy;
  }
  // 127 only on a key 252 pixels long or more.
  IBitmap tall(nullptr, 23, 6 * 252, 6), shorter(nullptr, 23, 6 * 251, 6);
  IKeyboardControl kb252(&plug, 0, 0, 48, 4, &tall, &t.black, Orvax::mKeyCoords);
  IKeyboardControl kb251(&plug, 0, 0, 48, 4, &shorter, &t.black, Orvax::mKeyCoords);
  kb252.GetMouseKey(0, 251);
  kb251.GetMouseKey(0, 250);
  EXPECT_EQ(kb252.Velocity(), 127);
  EXPECT_EQ(kb251.Velocity(), 126);
}

// What the keyboard hands to the instrument for each mouse sequence: note-ons with the velocity
// of the press, note-offs with 64, all due at once.
TEST(Keyboard, MessagesForEachMouseSequence)
{
  enum Action
  {
    kPress,
    kRightPress,
    kDrag,
    kRelease,
    kDblClick,
    kWheel
  };
  struct Step
  {
    Action action;
    int x, y;
  };
  struct Case
  {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<int, int>> notes;  // (note, velocity); velocity 0 stands for a note-off
  };
  // Keys of the first octave at the left; dy 20 on a white key, below the black keys.
  const int cx = kLeft + 5, dx = kLeft + 28, ex = kLeft + 50, csx = kLeft + 16;
  PanelOrvax probe;
  const int h = KeyHeight(probe);
  const int low = kTop + h - 10;  // the lower part of a white key
  const int vLow = VelocityAt(h - 10, h);
  const std::vector<Case> cases = {
      {"press and release", {{kPress, cx, low}, {kRelease, cx, low}}, {{48, vLow}, {48, 0}}},
      {"press at the top edge", {{kPress, cx, kTop}, {kRelease, cx, kTop}}, {{48, 1}, {48, 0}}},
      {"black key", {{kPress, csx, kTop + 10}, {kRelease, csx, kTop + 10}}, {{49, VelocityAt(10, 88)}, {49, 0}}},
      {"the same key again",
       {{kPress, cx, low}, {kDrag, cx + 3, kTop + h - 1}, {kRelease, cx, low}},
       {{48, vLow}, {48, 0}}},
      {"glissando C to D to E",
       {{kPress, cx, low}, {kDrag, dx, low}, {kDrag, ex, kTop + h - 30}, {kRelease, ex, low}},
       {{48, vLow}, {48, 0}, {50, vLow}, {50, 0}, {52, VelocityAt(h - 30, h)}, {52, 0}}},
      {"out of the keyboard and back",
       {{kPress, cx, low}, {kDrag, cx, kTop - 30}, {kDrag, cx, kTop - 60}, {kDrag, ex, low}, {kRelease, ex, low}},
       {{48, vLow}, {48, 0}, {52, vLow}, {52, 0}}},
      {"out of the keyboard and released there",
       {{kPress, cx, low}, {kDrag, cx, kTop - 30}, {kRelease, cx, kTop - 30}},
       {{48, vLow}, {48, 0}}},
      {"released outside", {{kPress, cx, low}, {kRelease, 20, 20}}, {{48, vLow}, {48, 0}}},
      {"the right flag", {{kRightPress, cx, low}, {kRelease, cx, low}}, {}},
      {"two quick clicks",
       {{kPress, dx, low}, {kRelease, dx, low}, {kDblClick, dx, low}, {kRelease, dx, low}},
       {{50, vLow}, {50, 0}, {50, vLow}, {50, 0}}},
      {"the top key", {{kPress, kLeft + 28 * 23 + 20, low}, {kRelease, 0, 0}}, {{96, vLow}, {96, 0}}},
      {"the wheel", {{kWheel, cx, low}}, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    MidiOrvax plug;
    Mouse mouse{plug.GetGUI()};
    for (const Step& s : c.steps) switch (s.action)
      {
        case kPress:
          mouse.Press(s.x, s.y);
          break;
        case kRightPress:
          mouse.Press(s.x, s.y, panel_test::Command());
          break;
        case kDrag:
          mouse.Drag(s.x, s.y);
          break;
        case kRelease:
          mouse.Release(s.x, s.y);
          break;
        case kDblClick:
          mouse.DblClick(s.x, s.y);
          break;
        case kWheel:
          mouse.Wheel(s.x, s.y, 3);
          break;
      }
    std::vector<IMidiMsg> expected;
    for (auto [note, velocity] : c.notes)
      expected.push_back(velocity ? IMidiMsg(0, 0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity))
                                  : IMidiMsg(0, 0x80, static_cast<uint8_t>(note), 64));
    EXPECT_EQ(Describe(plug.mSent), Describe(expected));
    EXPECT_EQ(PanelKeyboard(plug)->HeldKey(), -1);
  }
}

// Parameter 26 gives the keyboard the receive channel's status bytes, channel 1's for "Any".
TEST(Keyboard, StatusBytesFollowTheReceiveChannel)
{
  struct Case
  {
    int channel;
    uint8_t on, off;
  };
  const Case cases[] = {{0, 0x90, 0x80}, {1, 0x90, 0x80}, {5, 0x94, 0x84}, {16, 0x9F, 0x8F}, {0, 0x90, 0x80}};
  MidiOrvax plug;
  Mouse mouse{plug.GetGUI()};
  for (const Case& c : cases)
  {
    {
      WDL_MutexLock lock(&plug.mMutex);
      plug.GetParam(kChannelParam)->Set(c.channel);
      plug.OnParamChange(kChannelParam);
    }
    EXPECT_EQ(PanelKeyboard(plug)->mNoteOnStatus, c.on) << "channel " << c.channel;
    EXPECT_EQ(PanelKeyboard(plug)->mNoteOffStatus, c.off) << "channel " << c.channel;
    plug.mSent.clear();
    mouse.Press(kLeft + 5, kTop + 100);
    mouse.Release(kLeft + 5, kTop + 100);
    ASSERT_EQ(plug.mSent.size(), 2u);
    EXPECT_EQ(plug.mSent[0].mStatus, c.on);
    EXPECT_EQ(plug.mSent[1].mStatus, c.off);
  }
}

// A key whose release never comes (a new press elsewhere took the mouse, or the view closed)
// sends its note-off, once, so that no note sticks.
TEST(Keyboard, AHeldKeyWhosePressIsLostSendsItsNoteOff)
{
  {
    MidiOrvax plug;
    Mouse mouse{plug.GetGUI()};
    mouse.Press(kLeft + 5, kTop + 100);
    plug.GetGUI()->Tick();
    EXPECT_EQ(plug.mSent.size(), 1u) << "held while the keyboard keeps the mouse";
    mouse.Press(400, 100);  // the background: the keyboard's release was lost
    plug.GetGUI()->Tick();
    ASSERT_EQ(plug.mSent.size(), 2u);
    EXPECT_EQ(plug.mSent[1].mStatus, 0x80);
    EXPECT_EQ(plug.mSent[1].mData1, 48);
    mouse.Release(400, 100);
    plug.GetGUI()->Tick();
    EXPECT_EQ(plug.mSent.size(), 2u);
  }
  {
    MidiOrvax plug;
    Mouse mouse{plug.GetGUI()};
    auto* view = static_cast<AUView*>(plug.GetGUI()->OpenWindow(nullptr));
    mouse.Press(kLeft + 5, kTop + 100);
    mouse.Drag(kLeft + 28, kTop + 100);
    view->Close();  // as the host closes the editor: the press still held ends
    plug.GetGUI()->Tick();
    EXPECT_EQ(Describe(plug.mSent),
              Describe({IMidiMsg(0, 0x90, 48, VelocityAt(100, KeyHeight(plug))), IMidiMsg(0, 0x80, 48, 64),
                        IMidiMsg(0, 0x90, 50, VelocityAt(100, KeyHeight(plug))), IMidiMsg(0, 0x80, 50, 64)}));
  }
}

// Drawing follows the key records: nothing while no key sounds; pressed white keys first, in
// key order, with the frame of their shape; then the black keys over them, one pixel right of
// their zones.
TEST(Keyboard, DrawsTheSoundingKeysWhiteFirstThenBlack)
{
  PanelOrvax plug;
  IKeyboardControl* kb = PanelKeyboard(plug);
  RecordingGraphics g(&plug);
  const IBitmap white = plug.GetGUI()->LoadIBitmap(112, "img/black_keys.png", 6);
  const int h = white.FrameHeight();
  auto srcRow = [&](int frame) { return frame == 1 ? 0 : static_cast<int>(double(white.H) * (frame - 1) / 6 + 0.5); };

  for (int k = 0; k < kNumKeys; ++k) plug.mKeys[k].mState = 2;
  plug.mNumActiveKeys = 0;
  EXPECT_TRUE(kb->Draw(&g));
  EXPECT_TRUE(g.mBlits.empty()) << "no key sounds: nothing is drawn, whatever the records say";

  plug.mNumActiveKeys = kNumKeys;
  EXPECT_TRUE(kb->Draw(&g));
  ASSERT_EQ(g.mBlits.size(), 49u);
  const int whiteFrames[7] = {1, 2, 3, 1, 4, 5, 3};  // C D E F G A B
  for (int i = 0; i < 28; ++i)
  {
    const IRECT r(kLeft + 23 * i, kTop, kLeft + 23 * i + 23, kTop + h);
    EXPECT_EQ(g.mBlits[i].dest, r) << "white " << i;
    EXPECT_EQ(g.mBlits[i].srcY, srcRow(whiteFrames[i % 7])) << "white " << i;
  }
  EXPECT_EQ(g.mBlits[28].dest, IRECT(kLeft + 28 * 23, kTop, kLeft + 29 * 23, kTop + h)) << "the top key";
  EXPECT_EQ(g.mBlits[28].srcY, srcRow(6));
  const int blackOffsets[5] = {13, 39, 82, 107, 131};
  for (int i = 0; i < 20; ++i)
  {
    const int left = kLeft + 161 * (i / 5) + blackOffsets[i % 5] + 1;
    EXPECT_EQ(g.mBlits[29 + i].dest, IRECT(left, kTop, left + 14, kTop + 88)) << "black " << i;
    EXPECT_EQ(g.mBlits[29 + i].srcY, 0);
  }

  // A few keys: only they, whatever the mouse holds.
  g.mBlits.clear();
  for (int k = 0; k < kNumKeys; ++k) plug.mKeys[k].mState = 0;
  plug.mKeys[0].mState = 1;   // C, pressing
  plug.mKeys[18].mState = 3;  // F#, releasing
  plug.mKeys[48].mState = 2;  // the top key
  plug.mNumActiveKeys = 3;
  kb->Draw(&g);
  ASSERT_EQ(g.mBlits.size(), 3u);
  EXPECT_EQ(g.mBlits[0].dest.L, kLeft);
  EXPECT_EQ(g.mBlits[1].dest.L, kLeft + 28 * 23);
  EXPECT_EQ(g.mBlits[2].dest.L, kLeft + 161 + 82 + 1);
}
