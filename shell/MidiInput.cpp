// MIDI input: the one entry every MIDI message passes (the host's events on a host thread with
// the plug-in mutex held; the on-screen keyboard and the panic button on the GUI thread without
// it), the execution of queued messages on the render thread, and All Notes Off.
// ProcessMidiMsg filters and rewrites into the queue's compact form: the bare message kind, and
// for notes the key index 0..48 instead of the note number.
#include <cstring>

#include "iplug/IGraphics.h"
#include "shell/MidiMapEntries.h"
#include "shell/Orvax.h"

namespace
{

constexpr uint8_t kNoteOffKind = 0x08;
constexpr uint8_t kNoteOnKind = 0x09;
constexpr uint8_t kControllerKind = 0x0B;
constexpr uint8_t kProgramKind = 0x0C;

constexpr uint8_t kLastProgram = kNumPresets - 1;
constexpr uint8_t kReleaseVelocityOfZeroNoteOn = 64;
constexpr uint8_t kMaxNoteCount = 255;
constexpr int kAnyChannel = 16;

IControl* PanelControl(Orvax& plug, int controlIdx)
{
  IGraphics* graphics = plug.GetGUI();
  return graphics ? graphics->GetControl(controlIdx) : nullptr;
}

void RedrawKeyboard(Orvax& plug)
{
  if (IControl* keyboard = PanelControl(plug, kKeyboardCtrl)) keyboard->SetDirty(true);
}

bool IsMappedController(const Orvax& plug, uint8_t cc)
{
  for (int i = 0; i < kNumMidiMapEntries; ++i)
    if (plug.mMidiMap[i] == cc) return true;
  return false;
}

// The key index of a note: a note below 48 wraps above 48, so one test drops both ends.
uint8_t KeyOfNote(uint8_t note) { return static_cast<uint8_t>(note - kLowestNote); }

}  // namespace

// Any thread that hands in MIDI. Reads mReady, mMidiCh, mLearnParam and mMidiMap as single
// values; takes only the queue's own lock (inside Add). A dropped message goes to the MIDI
// output unchanged; a queued one is rewritten in place and leaves the instrument's idle state.
void Orvax::ProcessMidiMsg(IMidiMsg* msg)
{
  if (!msg) return;
  auto drop = [&] { SendMidiMsg(msg); };
  auto queue = [&] { mMidiQueue.Add(msg, &mSilent); };

  if (!mReady) return drop();
  const int channel = mMidiCh;
  if (channel < kAnyChannel && (msg->mStatus & 0x0F) != channel) return drop();

  const uint8_t kind = static_cast<uint8_t>(msg->mStatus >> 4);
  // Notes and controllers carry two data bytes, a program change one. A malformed host may send
  // bytes above 127: they would match the map's unassigned entries (255), give negative contact
  // delays or push parameters out of range.
  const bool twoDataBytes = kind == kNoteOnKind || kind == kNoteOffKind || kind == kControllerKind;
  if (msg->mData1 > kMaxDataByte || (twoDataBytes && msg->mData2 > kMaxDataByte)) return drop();

  switch (kind)
  {
    case kControllerKind:
      if (mLearnParam >= 0 && msg->mData1 <= kMaxLearnableCc)
      {
        if (ProcessMidiLearn(msg))
        {
          if (IControl* learnButton = PanelControl(*this, kLearnButtonCtrl)) learnButton->SetValueFromPlug(0.0);
          mLearnParam = -1;
        }
        return;
      }
      if (!IsMappedController(*this, msg->mData1)) return drop();
      msg->mStatus = kControllerKind;
      return queue();

    case kNoteOnKind:
    {
      const uint8_t k = KeyOfNote(msg->mData1);
      if (k >= kNumKeys) return drop();
      msg->mData1 = k;
      if (msg->mData2 == 0)
      {
        msg->mStatus = kNoteOffKind;
        msg->mData2 = kReleaseVelocityOfZeroNoteOn;
      }
      else
      {
        msg->mStatus = kNoteOnKind;
      }
      return queue();
    }

    case kNoteOffKind:
    {
      const uint8_t k = KeyOfNote(msg->mData1);
      if (k >= kNumKeys) return drop();
      msg->mData1 = k;
      msg->mStatus = kNoteOffKind;
      return queue();
    }

    case kProgramKind:
      if (msg->mData1 > kLastProgram) return drop();
      msg->mStatus = kProgramKind;
      return queue();

    default:
      return drop();
  }
}

// Render thread, plug-in mutex held, for each queued message as it falls due. Notes go through
// the per-key count: the first note-on starts the key, the note-off that matches the last
// outstanding one releases it, whichever sources the notes came from.
void Orvax::ProcessMidiReplacing(IMidiMsg* msg)
{
  if (!msg) return;
  switch (msg->mStatus)
  {
    case kControllerKind:
      ProcessMidiCc(msg);
      break;

    case kNoteOnKind:
    {
      const int k = msg->mData1;
      if (k >= kNumKeys) break;
      // Saturates: a wrapped count would leave the key stuck until All Notes Off.
      if (mNoteCount[k] == kMaxNoteCount) break;
      if (++mNoteCount[k] != 1) break;
      if (ProcessMidiNoteOn(msg) && mNumActiveKeys < kNumKeys)
      {
        mActiveKeys[mNumActiveKeys] = static_cast<int8_t>(k);
        mNumActiveKeys = mNumActiveKeys + 1;
        RedrawKeyboard(*this);
      }
      break;
    }

    case kNoteOffKind:
    {
      const int k = msg->mData1;
      if (k >= kNumKeys || mNoteCount[k] == 0) break;
      if (--mNoteCount[k] == 0) ProcessMidiNoteOff(msg);
      break;
    }

    case kProgramKind:
      // Edits to the current preset are kept: a later program change back brings them back.
      ModifyCurrentPreset(nullptr);
      RestorePreset(msg->mData1);
      break;

    default:
      break;
  }
}

// Releases every key at once: the constructor, and controller 123 on the render thread. Messages
// still in the queue are left to execute.
void Orvax::AllNotesOff()
{
  std::memset(mGenLoad, 0, sizeof mGenLoad);
  for (int& load : mBusLoad) load = 0;
  std::memset(mNoteCount, 0, sizeof mNoteCount);
  for (IKeyInfo& key : mKeys) key = IKeyInfo{};

  const bool wasSounding = mNumActiveKeys >= 1;
  mNumActiveKeys = 0;
  if (wasSounding) RedrawKeyboard(*this);
}
