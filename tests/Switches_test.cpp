// The switches and lamps on the real panel: panic and the ready lamps, the vibrato twins, "QC",
// the random registration (scripted draws, and the C library's from the block counter), and the
// mouse gestures these controls ignore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/Random.h"
#include "tests/PanelTestKit.h"

namespace
{
using panel_test::Click;
using panel_test::HostEvent;
using panel_test::PanelOrvax;

// Points inside each control of this family.
constexpr int kMainPanicX = 60, kMainPanicY = 490;       // control 9
constexpr int kMainVibratoX = 135, kMainVibratoY = 490;  // control 10
constexpr int kMainLampX = 100, kMainLampY = 490;        // control 1
constexpr int kRandomX = 98, kRandomY = 538;             // control 13
constexpr int kQCX = 465, kQCY = 55;                     // control 49, the square
// Same row as the square, but to its right. A click here is expected to miss the control.
constexpr int kQCLabelX = 490;                           // right of the square

constexpr int kBlock = 64;

// Brings the instrument to the state in which it queues messages and lights its lamps. The order
// is set up, block size, then reset. A failed assertion here ends only this helper and marks the
// test failed; the caller still runs on.
void MakeReady(PanelOrvax& plug)
{
  plug.Initialize();
  plug.SetBlockSize(kBlock);
  plug.Reset();
  ASSERT_TRUE(plug.mReady);
}

// Stores the parameter first, then reports the change by hand so that the instrument picks up the
// stored value.
void SetChannel(PanelOrvax& plug, double channel)
{
  plug.GetParam(kChannelParam)->Set(channel);
  plug.OnParamChange(kChannelParam);
}

// Takes every queued message (the queue is the render thread's; the test plays it).
std::vector<IMidiMsg> TakeQueued(PanelOrvax& plug)
{
  std::vector<IMidiMsg> taken;
  IMidiMsg msg;
  while (plug.mMidiQueue.TakeDue(0, &msg)) taken.push_back(msg);
  plug.mMidiQueue.Flush(1);
  return taken;
}

// What the panel hands to the instrument.
class PanelMidi : public AUViewObserver
{
public:
  // The interface requires these two as well, but the tests only look at MIDI, so they do nothing.
  void OnOpenURL(const char*) override {}
  void OnPromptUserInput(int) override {}
  void OnPanelMidi(uint8_t status, uint8_t data1, uint8_t data2) override
  {
    // Kept in the order sent, so a test can check both how many messages went out and what each
    // contained.
    mSent.push_back({0, status, data1, data2});
  }
  std::vector<IMidiMsg> mSent;
};

// Press and Release are separate so that a test can look at the controls while the button is held.
// The modifiers are taken by value because the GUI call needs the address of a modifiable object.
void Press(PanelOrvax& plug, int x, int y, IMouseMod mod = IMouseMod(true)) { plug.GetGUI()->OnMouseDown(x, y, &mod); }
void Release(PanelOrvax& plug, int x, int y, IMouseMod mod = IMouseMod(true)) { plug.GetGUI()->OnMouseUp(x, y, &mod); }

// ---- panic and the ready lamps ---------------------------------------------------------------------

TEST(PanicButton, PressDarkensBothLampsAndSendsAllNotesOffOnTheReceiveChannel)
{
  struct Case
  {
    double channel;  // the parameter: 0 any, else 1 to 16
    // Control-change status, 0xB0 plus the zero-based channel. Channel 5 gives 0xB0 + 4 = 0xB4 and
    // channel 16 gives 0xBF. The "any" setting has no channel of its own and uses the first, 0xB0.
    int status;
  } cases[] = {{0.0, 0xB0}, {1.0, 0xB0}, {5.0, 0xB4}, {16.0, 0xBF}};
  for (const Case& c : cases)
  {
    // A new instrument for each channel, so lamps and queue start from the same state in every
    // case.
    PanelOrvax plug;
    MakeReady(plug);
    SetChannel(plug, c.channel);
    // Both lamps must be lit beforehand, or the zeros checked after the press would prove nothing.
    ASSERT_EQ(plug.Ctrl(1)->GetValue(), 1.0);
    ASSERT_EQ(plug.Ctrl(18)->GetValue(), 1.0) << "the reset lights both lamps";
    // Empties the queue so that the messages counted after the press come from the press alone.
    TakeQueued(plug);
    PanelMidi sentByPanel;
    plug.GetGUI()->SetObserver(&sentByPanel);

    Press(plug, kMainPanicX, kMainPanicY);
    EXPECT_EQ(plug.Ctrl(1)->GetValue(), 0.0);
    EXPECT_EQ(plug.Ctrl(18)->GetValue(), 0.0);
    EXPECT_EQ(plug.Ctrl(9)->GetValue(), 0.0);
    EXPECT_EQ(plug.Ctrl(26)->GetValue(), 0.0) << "the twin follows";
    ASSERT_EQ(sentByPanel.mSent.size(), 2u) << "channel " << c.channel << ": the button and its twin each send one";
    for (const IMidiMsg& msg : sentByPanel.mSent)
    {
      EXPECT_EQ(msg.mStatus, c.status) << "channel " << c.channel;
      // Controller 123 is MIDI's All Notes Off, which carries the value 0.
      EXPECT_EQ(msg.mData1, 123);
      EXPECT_EQ(msg.mData2, 0);
    }
    // The same two messages are seen a second time, now on the instrument's side, after the
    // observer has recorded them as the panel sent them.
    const std::vector<IMidiMsg> queued = TakeQueued(plug);
    EXPECT_EQ(queued.size(), 2u) << "both passed the input filter";
    for (const IMidiMsg& msg : queued) EXPECT_EQ(msg.mData1, 123);

    // The button is momentary: it reads 0 while held and goes back to 1 on release, and the lamps
    // relight with it.
    Release(plug, kMainPanicX, kMainPanicY);
    EXPECT_EQ(plug.Ctrl(1)->GetValue(), 1.0);
    EXPECT_EQ(plug.Ctrl(18)->GetValue(), 1.0);
    EXPECT_EQ(plug.Ctrl(9)->GetValue(), 1.0);
    EXPECT_EQ(plug.Ctrl(26)->GetValue(), 1.0);
    EXPECT_TRUE(TakeQueued(plug).empty()) << "the release sends nothing";
    // The observer is declared after the instrument and so is destroyed first. Detaching it here
    // keeps the GUI from holding a pointer to an object that is gone.
    plug.GetGUI()->SetObserver(nullptr);
  }
}

TEST(PanicButton, BeforeTheFirstResetNothingIsQueuedAndTheLampsStayDark)
{
  PanelOrvax plug;
  // Reset is left out on purpose: this is the state between set-up and the first reset, where the
  // lamps are still dark.
  plug.Initialize();
  Press(plug, kMainPanicX, kMainPanicY);
  Release(plug, kMainPanicX, kMainPanicY);
  EXPECT_TRUE(plug.mMidiQueue.Empty());
  EXPECT_EQ(plug.Ctrl(1)->GetValue(), 0.0);
  EXPECT_EQ(plug.Ctrl(18)->GetValue(), 0.0);
  EXPECT_EQ(plug.Ctrl(9)->GetValue(), 1.0) << "the button rests at 1";
}

TEST(PanicButton, ACommandClickDoesNothing)
{
  PanelOrvax plug;
  MakeReady(plug);
  TakeQueued(plug);
  // The second argument stands for the Command key; the first is the mouse button, as in the
  // default used by Press.
  const IMouseMod command(true, true);
  Press(plug, kMainPanicX, kMainPanicY, command);
  EXPECT_EQ(plug.Ctrl(1)->GetValue(), 1.0);
  EXPECT_EQ(plug.Ctrl(9)->GetValue(), 1.0);
  EXPECT_TRUE(TakeQueued(plug).empty());
}

// ---- the twins -----------------------------------------------------------------------------------

TEST(Twins, APressOnEitherPageMovesTheOtherPagesTwin)
{
  const struct
  {
    const char* what;
    bool settingsPage;
    // A point to press, then the index of the control expected under it and the index of its twin
    // on the other page.
    int x, y, pressed, twin;
    // The value both twins show during the press. Vibrato switches on at the press and reads 1,
    // while panic drops from its resting 1 to 0.
    double whilePressed;
  } cases[] = {{"main vibrato", false, kMainVibratoX, kMainVibratoY, 10, 27, 1.0},
               {"settings vibrato", true, 280, 230, 27, 10, 1.0},
               {"main panic", false, kMainPanicX, kMainPanicY, 9, 26, 0.0},
               {"settings panic", true, 175, 230, 26, 9, 0.0}};
  for (const auto& c : cases)
  {
    PanelOrvax plug;
    MakeReady(plug);
    if (c.settingsPage) plug.HideSettings(false);
    // Makes sure the point really hits the intended control; otherwise the checks below would be
    // about some other one.
    ASSERT_EQ(plug.GetGUI()->FindControl(c.x, c.y), c.pressed) << c.what;
    Press(plug, c.x, c.y);
    EXPECT_EQ(plug.Ctrl(c.pressed)->GetValue(), c.whilePressed) << c.what;
    EXPECT_EQ(plug.Ctrl(c.twin)->GetValue(), c.whilePressed) << c.what;
    Release(plug, c.x, c.y);
  }
}

// ---- vibrato -----------------------------------------------------------------------------------------

TEST(VibratoSwitch, AClickTogglesTheParameterAndBothSwitches)
{
  PanelOrvax plug;
  plug.Initialize();
  // Drops whatever was recorded during set-up, so the list compared below holds the events of one
  // click.
  plug.mHost.clear();
  Click(plug.GetGUI(), kMainVibratoX, kMainVibratoY);
  EXPECT_EQ(plug.Value(kVibratoParam), 1.0);
  EXPECT_EQ(plug.Ctrl(10)->GetValue(), 1.0);
  EXPECT_EQ(plug.Ctrl(27)->GetValue(), 1.0);
  const std::vector<HostEvent> expected = {
      {HostEvent::kChange, kVibratoParam}, {HostEvent::kBegin, kVibratoParam}, {HostEvent::kEnd, kVibratoParam}};
  // The comparison covers count and order. If the twin pushed its value too, more events would
  // follow these three.
  EXPECT_EQ(plug.mHost, expected) << "only the clicked switch pushes";
  Click(plug.GetGUI(), kMainVibratoX, kMainVibratoY);
  EXPECT_EQ(plug.Value(kVibratoParam), 0.0);
  EXPECT_EQ(plug.Ctrl(27)->GetValue(), 0.0);
}

TEST(VibratoSwitch, AVibratoControllerMovesBothSwitches)
{
  PanelOrvax plug;
  plug.Initialize();
  // Controller 1 is the modulation wheel, here at its highest value, 127. No mouse is involved, so
  // both switches have to follow the parameter.
  plug.Cc(1, 127);
  EXPECT_EQ(plug.Ctrl(10)->GetValue(), 1.0);
  EXPECT_EQ(plug.Ctrl(27)->GetValue(), 1.0);
}

TEST(VibratoSwitch, ACommandClickPushesThePresentValueAgain)
{
  PanelOrvax plug;
  plug.Initialize();
  plug.mHost.clear();
  plug.mParamChanges.clear();
  Click(plug.GetGUI(), kMainVibratoX, kMainVibratoY, IMouseMod(true, true));
  EXPECT_EQ(plug.Value(kVibratoParam), 0.0);
  EXPECT_EQ(plug.Ctrl(10)->GetValue(), 0.0);
  EXPECT_EQ(plug.CountNotifications(kVibratoParam), 1) << "the same value, told again";
  EXPECT_EQ(plug.mParamChanges, std::vector<int>{kVibratoParam});
}

// ---- gestures these controls ignore or take as two clicks ----------------------------------------

TEST(SwitchGestures, TheWheelChangesNothing)
{
  PanelOrvax plug;
  MakeReady(plug);
  plug.HideSettings(false);  // the page's twins, "QC" and learn are shown
  const struct
  {
    int index, x, y;
  } points[] = {{10, kMainVibratoX, kMainVibratoY},
                {13, kRandomX, kRandomY},
                {49, kQCX, kQCY},
                {18, 230, 230},
                {26, 175, 230},
                {27, 280, 230},
                {47, 150, 328}};
  for (const auto& p : points)
  {
    ASSERT_EQ(plug.GetGUI()->FindControl(p.x, p.y), p.index);
    // The controls rest at different values, so each is compared with its own earlier value, not
    // with a constant.
    const double before = plug.Ctrl(p.index)->GetValue();
    IMouseMod mod(true);
    plug.GetGUI()->OnMouseWheel(p.x, p.y, &mod, 3);
    EXPECT_EQ(plug.Ctrl(p.index)->GetValue(), before) << "control " << p.index;
  }
  // Back to the main page, where the ready lamp and the panic button are the controls to be
  // turned.
  plug.HideSettings(true);
  for (const int index : {1, 9})
  {
    const IRECT* r = plug.Ctrl(index)->GetTargetRECT();
    IMouseMod mod(true);
    // A point just inside the control's top left corner. Both controls rest at 1, the top of the
    // range, so a downward turn is the one that could show a change.
    plug.GetGUI()->OnMouseWheel(r->L + 2, r->T + 2, &mod, -2);
    EXPECT_EQ(plug.Ctrl(index)->GetValue(), 1.0) << "control " << index;
  }
}

TEST(SwitchGestures, ADoubleClickOnALampChangesNothingAndOnVibratoOrQCTogglesTwice)
{
  PanelOrvax plug;
  MakeReady(plug);
  IMouseMod mod(true);
  plug.GetGUI()->OnMouseDblClick(kMainLampX, kMainLampY, &mod);
  EXPECT_EQ(plug.Ctrl(1)->GetValue(), 1.0);

  Click(plug.GetGUI(), kMainVibratoX, kMainVibratoY);
  // The double click stands for a second press. Vibrato starts at 0, the click makes it 1 and this
  // press makes it 0 again. The mouse-up that follows ends the gesture.
  plug.GetGUI()->OnMouseDblClick(kMainVibratoX, kMainVibratoY, &mod);
  plug.GetGUI()->OnMouseUp(kMainVibratoX, kMainVibratoY, &mod);
  EXPECT_EQ(plug.Value(kVibratoParam), 0.0) << "press, then the double click's second press";

  plug.HideSettings(false);
  // The starting value is read, not assumed; two toggles must lead back to it whichever it is.
  const double qc = plug.Value(kQCParam);
  Click(plug.GetGUI(), kQCX, kQCY);
  plug.GetGUI()->OnMouseDblClick(kQCX, kQCY, &mod);
  plug.GetGUI()->OnMouseUp(kQCX, kQCY, &mod);
  EXPECT_EQ(plug.Value(kQCParam), qc);
}

TEST(SwitchGestures, ADoubleClickAwayFromTheDefaultTogglesTwice)
{
  // Each starts one click away from its default, where two toggles and a return to the default
  // differ.
  const struct
  {
    const char* what;
    int index, x, y;
  } cases[] = {{"main vibrato", 10, kMainVibratoX, kMainVibratoY},
               {"settings vibrato", 27, 280, 230},
               {"QC", kQCCtrl, kQCX, kQCY},
               {"learn button", kLearnButtonCtrl, 150, 328}};
  for (const auto& c : cases)
  {
    PanelOrvax plug;
    MakeReady(plug);
    plug.HideSettings(false);
    Click(plug.GetGUI(), c.x, c.y);
    // For vibrato this is 1. The next press gives 0 and the double click gives 1 again, which
    // equals this value. A double click that restored the default would end at 0 and fail the
    // check.
    const double moved = plug.Ctrl(c.index)->GetValue();
    IMouseMod mod(true);
    plug.GetGUI()->OnMouseDown(c.x, c.y, &mod);
    plug.GetGUI()->OnMouseUp(c.x, c.y, &mod);
    plug.GetGUI()->OnMouseDblClick(c.x, c.y, &mod);
    plug.GetGUI()->OnMouseUp(c.x, c.y, &mod);
    EXPECT_EQ(plug.Ctrl(c.index)->GetValue(), moved) << c.what;
  }
}

// ---- "QC" ------------------------------------------------------------------------------------------

TEST(QCButton, OnlyTheSquareTakesTheClickInsideAGesture)
{
  PanelOrvax plug;
  plug.Initialize();
  plug.HideSettings(false);
  const double qc = plug.Value(kQCParam);
  // The label's point must not resolve to the control at all, so the click below cannot reach it.
  EXPECT_NE(plug.GetGUI()->FindControl(kQCLabelX, kQCY), kQCCtrl);
  Click(plug.GetGUI(), kQCLabelX, kQCY);
  EXPECT_EQ(plug.Value(kQCParam), qc);

  plug.mHost.clear();
  Click(plug.GetGUI(), kQCX, kQCY);
  // The parameter has two states, 0 and 1, so 1 - qc is the other one whatever the start was.
  EXPECT_EQ(plug.Value(kQCParam), 1.0 - qc);
  const std::vector<HostEvent> expected = {
      {HostEvent::kChange, kQCParam}, {HostEvent::kBegin, kQCParam}, {HostEvent::kEnd, kQCParam}};
  EXPECT_EQ(plug.mHost, expected);
  Click(plug.GetGUI(), kQCX, kQCY, IMouseMod(true, true));
  EXPECT_EQ(plug.Value(kQCParam), 1.0 - qc) << "a Command-click changes nothing";
}

// ---- the random registration -------------------------------------------------------------------------

// A scripted generator for the registration's draws.
std::vector<int> gDraws;
// Index of the next scripted draw, and so the number already served. It is global, like the
// script, because the random source is a plain function that can carry no state of its own.
size_t gNextDraw = 0;
// Serves the script in order. Once it is used up the result is 0 and the index stays where it is.
int ScriptedDraw() { return gNextDraw < gDraws.size() ? gDraws[gNextDraw++] : 0; }

class RandomRegistration : public ::testing::Test
{
protected:
  // Puts the C library's generator back even when a test stops early, so the script cannot leak
  // into later tests.
  void TearDown() override { OrvaxSetRandSource(nullptr); }

  // Scripts the draws and clicks the zone; returns the six drawbar positions.
  std::vector<double> Press(std::vector<int> draws, IMouseMod mod = IMouseMod(true))
  {
    // The script and its index are set before the source is installed, so the first draw of the
    // click is the script's first value.
    gDraws = std::move(draws);
    gNextDraw = 0;
    OrvaxSetRandSource(ScriptedDraw);
    Click(mPlug.GetGUI(), kRandomX, kRandomY, mod);
    // Restores the library's generator at once; gNextDraw keeps its count for the caller to check.
    OrvaxSetRandSource(nullptr);
    return Positions();
  }

  std::vector<double> Positions() const
  {
    std::vector<double> positions;
    // Relies on the drawbar parameters having consecutive indices from kDrawbar16Param on.
    for (int i = 0; i < kNumDrawbars; ++i) positions.push_back(mPlug.Value(kDrawbar16Param + i));
    return positions;
  }

  PanelOrvax mPlug;
};

TEST_F(RandomRegistration, TheRulesKeepOneDrawbarAtEightInEachSet)
{
  mPlug.Initialize();
  // The first four drawbars form one set and the last two another. In each, the nonzero positions
  // rise by 8 minus the largest, and zeros stay zero: 3, 0, 5, 2 has largest 5, so 3 is added,
  // giving 6, 0, 8, 5. The extra draw for an all-zero set comes after all six regular ones, first
  // set before second.
  struct Case
  {
    std::vector<int> draws;
    std::vector<double> registration;
  } cases[] = {
      {{3, 0, 5, 2, 0, 4}, {6, 0, 8, 5, 0, 8}},
      {{9 + 3, 18, 27 + 5, 2, 0, 4}, {6, 0, 8, 5, 0, 8}},  // draws are taken modulo 9
      {{0, 0, 0, 0, 1, 1, 6}, {0, 0, 8, 0, 8, 8}},         // all-zero first set: one more draw, 6 % 4
      {{0, 0, 0, 0, 0, 0, 3, 5}, {0, 0, 0, 8, 0, 8}},      // both sets zero: 3 % 4, then 5 % 2
      {{8, 8, 8, 8, 8, 8}, {8, 8, 8, 8, 8, 8}},
      {{1, 0, 0, 0, 0, 2}, {8, 0, 0, 0, 0, 8}},
  };
  // One instrument serves all cases, since a press sets all six drawbars and leaves nothing of the
  // previous registration.
  for (const Case& c : cases)
  {
    const std::vector<double> positions = Press(c.draws);
    EXPECT_EQ(positions, c.registration);
    EXPECT_EQ(gNextDraw, c.draws.size()) << "every scripted draw and no more";
  }
}

TEST_F(RandomRegistration, EachDrawbarIsPushedStoredAppliedAndToldInOrderWithoutGestures)
{
  mPlug.Initialize();
  mPlug.mHost.clear();
  mPlug.mNotifications.clear();
  mPlug.mParamChanges.clear();
  Press({3, 0, 5, 2, 0, 4});
  // The drawbars are parameters 0 to 5, each reported once and in ascending order.
  const std::vector<int> drawbars = {0, 1, 2, 3, 4, 5};
  EXPECT_EQ(mPlug.mParamChanges, drawbars);
  ASSERT_EQ(mPlug.mNotifications.size(), 6u);
  // Positions run from 0 to 8, while host and controls use 0 to 1, hence the division by 8 below:
  // position 5 becomes 0.625.
  const double expected[] = {6, 0, 8, 5, 0, 8};
  for (int i = 0; i < kNumDrawbars; ++i)
  {
    EXPECT_EQ(mPlug.mNotifications[i].paramIdx, i);
    EXPECT_DOUBLE_EQ(mPlug.mNotifications[i].normalized, expected[i] / 8.0);
    EXPECT_DOUBLE_EQ(mPlug.mNotifications[i].storedNormalized, expected[i] / 8.0) << "stored before the host is told";
    // Drawbar i is control 2 + i on the main page and 19 + i on the settings page, so both pages
    // must follow.
    EXPECT_DOUBLE_EQ(mPlug.Ctrl(2 + i)->GetValue(), expected[i] / 8.0) << "main drawbar";
    EXPECT_DOUBLE_EQ(mPlug.Ctrl(19 + i)->GetValue(), expected[i] / 8.0) << "settings drawbar";
    EXPECT_EQ(mPlug.mDrawbarPos[i], static_cast<int>(expected[i])) << "the engine took it";
  }
  for (const HostEvent& e : mPlug.mHost) EXPECT_EQ(e.kind, HostEvent::kChange) << "no begin or end";
}

// The registration a press at this block count must give, worked out from the C library's
// generator on its own: reseed with the count, six draws modulo 9, then each set raised so that
// its largest member is 8 (an all-zero set: one more draw picks the member that becomes 8).
std::vector<double> RegistrationAt(unsigned int blockCounter)
{
  // Reseeds the generator shared by the whole process. That does not disturb later presses,
  // because each of them reseeds it from the block counter.
  std::srand(blockCounter);
  int d[6];
  // All six draws are taken before any extra one. Another order of calls would consume the
  // sequence differently and give other positions.
  for (int& position : d) position = std::rand() % 9;
  const int largest4 = std::max(std::max(d[0], d[1]), std::max(d[2], d[3]));
  if (largest4 == 0)
    d[std::rand() % 4] = 8;
  else
    for (int i = 0; i < 4; ++i) d[i] += d[i] ? 8 - largest4 : 0;
  // The pair is raised apart from the first four: 2 and 7 become 3 and 8.
  const int largest2 = std::max(d[4], d[5]);
  if (largest2 == 0)
    d[4 + std::rand() % 2] = 8;
  else
    for (int i = 4; i < 6; ++i) d[i] += d[i] ? 8 - largest2 : 0;
  return std::vector<double>(d, d + 6);
}

TEST_F(RandomRegistration, TheBlockCounterSeedsTheDraws)
{
  mPlug.Initialize();
  std::set<std::vector<double>> seen;
  // Includes zero, neighbouring counts, and counts with the top bit set, which must reach the seed
  // unchanged as unsigned values.
  for (const unsigned int blockCounter : {0u, 1u, 2u, 3u, 64u, 12345u, 0x80000000u, 0xFFFFFFFFu})
  {
    // Set directly; no block is rendered before the click, so this is the count the press uses.
    mPlug.mBlockCounter = blockCounter;
    Click(mPlug.GetGUI(), kRandomX, kRandomY);
    const std::vector<double> positions = Positions();
    EXPECT_EQ(positions, RegistrationAt(blockCounter)) << "block counter " << blockCounter;
    seen.insert(positions);
  }
  // The set keeps only distinct registrations. Asking for at least five from eight counts leaves
  // room for a few that coincide.
  EXPECT_GT(seen.size(), 4u) << "other block counts, other registrations";
}

TEST_F(RandomRegistration, ACommandClickDrawsAndMovesNothing)
{
  mPlug.Initialize();
  const std::vector<double> registration = Press({3, 0, 5, 2, 0, 4});
  ASSERT_EQ(registration, (std::vector<double>{6, 0, 8, 5, 0, 8}));
  mPlug.mHost.clear();
  mPlug.mNotifications.clear();
  mPlug.mParamChanges.clear();
  // These draws would give 8, 0, 0, 0, 0, 8, so a registration taken from them could not be
  // mistaken for the one already set.
  EXPECT_EQ(Press({1, 0, 0, 0, 0, 2}, IMouseMod(true, true)), registration);
  EXPECT_EQ(gNextDraw, 0u) << "no draw";
  EXPECT_TRUE(mPlug.mHost.empty());
  EXPECT_TRUE(mPlug.mNotifications.empty());
  EXPECT_TRUE(mPlug.mParamChanges.empty());
}

TEST_F(RandomRegistration, TheSameBlockCounterGivesTheSameRegistration)
{
  mPlug.Initialize();
  mPlug.mBlockCounter = 12345;
  Click(mPlug.GetGUI(), kRandomX, kRandomY);
  const std::vector<double> first = Positions();
  // The counter has not moved, so the press reseeds with 12345 and repeats the sequence. Without
  // the reseeding, the generator would simply run on from the first press.
  Click(mPlug.GetGUI(), kRandomX, kRandomY);
  EXPECT_EQ(Positions(), first);
  Click(mPlug.GetGUI(), kRandomX, kRandomY, IMouseMod(true, true));
  EXPECT_EQ(Positions(), first) << "a Command-click draws nothing";
}

}  // namespace
