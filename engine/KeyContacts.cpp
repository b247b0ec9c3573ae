// Key contacts: the scheduling of a key's four contacts on note-on and note-off, the per-sample
// contact state machine with the generator and bus loads (whose tap gains it keeps current in
// the tone cache), and ProcessKey, the summing of one key's closed contacts into the four buses
// (the render loop sums with the same AddKeyTones, engine/ToneCache.h). Everything here runs on
// the render thread inside the render call (notes from ProcessMidiReplacing, stepping and
// summing from the render loop): no allocation, no lock; random draws only through OrvaxRand,
// the generator Reset reseeds.
//
// One key's contacts, closing (IV first) and opening (16' first), a = attack step, r = release
// step, B = random bounce (clicks while closed and bouncing):
//
//   note-on  IV |B|~~~~~~~~~~~~~~~~~~~~~~      note-off  16' |B|
//            4'  a |B|~~~~~~~~~~~~~~~~~                   8'  ~~~~~~~ r |B|
//            8'     a |B|~~~~~~~~~~~~~                    4'  ~~~~~~~~~~~~~~ r |B|
//            16'       a |B|~~~~~~~~~~                    IV  ~~~~~~~~~~~~~~~~~~~~~ r |B|
#include <algorithm>
#include <climits>

#include "engine/KeyMap.h"
#include "engine/Random.h"
#include "engine/ToneCache.h"
#include "shell/Orvax.h"

// [taps wired to the generator][taps of it counted now]: the gain of one tap's sample. A
// generator that feeds many contacts sags as more of them close on it. Row 0, column 0 and every
// column past the row's own number are unused and 0.0.
// clang-format off
const double Orvax::mBiscuitGain[8][8] = {
  /* 0 */ {0.0, 0.0,                0.0,                0.0,                0.0,                0.0,                0.0, 0.0},
  /* 1 */ {0.0, 0.7510441634822297, 0.0,                0.0,                0.0,                0.0,                0.0, 0.0},
  /* 2 */ {0.0, 0.8664236539212609, 0.8669888117136227, 0.0,                0.0,                0.0,                0.0, 0.0},
  /* 3 */ {0.0, 0.9376013723072683, 0.9384491089958111, 0.939995252061907,  0.0,                0.0,                0.0, 0.0},
  /* 4 */ {0.0, 0.9742952758015975, 0.9752854506329309, 0.9770873697188763, 0.979724006953432,  0.0,                0.0, 0.0},
  /* 5 */ {0.0, 0.9874685066203105, 0.9885161161866399, 0.990406101866246,  0.9931809653630259, 0.9970118621872679, 0.0, 0.0},
  /* 6 */ {0.0, 0.9858511444828195, 0.9868964566597491, 0.9888760405259491, 0.9915475214997358, 0.9953577418193793, 1.0, 0.0},
  /* 7 */ {0.0, 0.9753796435983246, 0.9763881975448566, 0.9782069641530675, 0.980880742516254,  0.9845692011977056,
           0.9890491105274041, 0.9944217197381853},
};
// clang-format on

namespace
{

constexpr uint8_t kAllClosed = 0x0F;     // four contacts closed, none bouncing
constexpr uint8_t kAllOpenQuiet = 0xF0;  // four contacts open, every bounce timer run out
constexpr double kRandMax = kOrvaxRandMax;
constexpr double kBounceSeconds = 0.0004;
// Far beyond any delay the parameters allow; keeps the chained sums of four delays in range.
constexpr double kMaxDelaySamples = INT_MAX / 8;

uint8_t ClosedBit(int c) { return static_cast<uint8_t>(1u << c); }
uint8_t BounceBit(int c) { return static_cast<uint8_t>(1u << (c + 4)); }

// mClickPos runs in closing order (IV, 4', 8', 16'), the reverse of the contact index.
unsigned int* ClickPosOf(Orvax::IKeyInfo* key, int c) { return &key->mClickPos[kContactIV - c]; }

// Seconds already multiplied by the rate, truncated toward zero to whole samples; never negative
// (a malformed velocity or parameter cannot schedule a contact in the past) and never so large
// that the chained timers overflow. NaN counts as 0.
int ToDelaySamples(double samples)
{
  if (!(samples > 0.0)) return 0;
  if (samples >= kMaxDelaySamples) return static_cast<int>(kMaxDelaySamples);
  return static_cast<int>(samples);
}

// Counts contact c of key k on its generators and its bus (sign +1), or takes it off (-1). The
// generators' tap values follow, so that the keys summed after this one see the new gains.
void AddContactLoad(Orvax& plug, int k, int c, int sign)
{
  const ContactTaps& taps = kKeyMap[k][c];
  for (int t = 0; t < taps.mCount; ++t)
  {
    const int g = taps.mTap[t].mGen;
    plug.mGenLoad[g] = static_cast<uint8_t>(plug.mGenLoad[g] + sign);
    UpdateTapValue(plug, g);
  }
  plug.mBusLoad[c] += sign * taps.mCount;
}

}  // namespace

int Orvax::NoteOnAttack(unsigned char velocity) const
{
  const double r = OrvaxRand();
  return ToDelaySamples((mAttackBase + ((127 - velocity) * 0.9 / 126.0 + r * 0.1 / kRandMax) * mAttackSpan) *
                        mTblSampleRate);
}

int Orvax::NoteOffRelease(unsigned char velocity) const
{
  const double r = OrvaxRand();
  return ToDelaySamples((mReleaseBase + ((127 - velocity) * 0.75 / 127.0 + r * 0.25 / kRandMax) * mReleaseSpan) *
                        mTblSampleRate);
}

// The bounce of one closing: a random click start, then a random length of up to 0.4 ms.
int Orvax::MakeContactBounce(unsigned int* clickPos)
{
  const int r1 = OrvaxRand();
  *clickPos = mClickLen > 0 ? static_cast<unsigned int>(r1 % mClickLen) : 0u;
  const int r2 = OrvaxRand();
  return ToDelaySamples(r2 / kRandMax * kBounceSeconds * mTblSampleRate);
}

// An opening bounces the same way as a closing.
int Orvax::BreakContactBounce(unsigned int* clickPos) { return MakeContactBounce(clickPos); }

// Render thread, for the first outstanding note-on of a key. Schedules the contacts that are
// open (all four on a fresh press), each chained from the one that closes before it; returns
// whether the key was off, so that the caller appends it to the active list.
bool Orvax::ProcessMidiNoteOn(IMidiMsg* msg)
{
  const int k = msg->mData1;
  if (k >= kNumKeys) return false;
  const unsigned char velocity = msg->mData2;
  IKeyInfo* key = &mKeys[k];

  key->mSemi0 = static_cast<uint8_t>(k % kNumSemitones);
  key->mSemi7 = static_cast<uint8_t>((k + 7) % kNumSemitones);
  key->mSemi4 = static_cast<uint8_t>((k + 4) % kNumSemitones);

  const bool wasOff = key->mState == kKeyOff;
  key->mState = kKeyPressing;

  auto rescheduled = [&](int c) { return wasOff || !(key->mContacts & ClosedBit(c)); };

  if (rescheduled(kContactIV))
  {
    key->mSwitchTime[kContactIV] = 0;
    key->mBounceTime[kContactIV] = MakeContactBounce(ClickPosOf(key, kContactIV));
  }
  for (int c = kContact4; c >= kContact16; --c)
  {
    if (!rescheduled(c)) continue;
    key->mSwitchTime[c] = key->mSwitchTime[c + 1] + NoteOnAttack(velocity);
    key->mBounceTime[c] = key->mSwitchTime[c] + MakeContactBounce(ClickPosOf(key, c));
  }
  return wasOff;
}

// Render thread, for the note-off that matches a key's last outstanding note-on. Reschedules the
// closed contacts to open: the 16' after its bounce, the 8' after one release step, the 4' and
// IV each one step after the contact before; each opening is preceded by its bounce.
void Orvax::ProcessMidiNoteOff(IMidiMsg* msg)
{
  const int k = msg->mData1;
  if (k >= kNumKeys) return;
  const unsigned char velocity = msg->mData2;
  IKeyInfo* key = &mKeys[k];
  // Only a pressing or held key can be released; an off key is not in the active list and
  // would never be stepped out of the releasing state.
  if (key->mState == kKeyOff) return;

  key->mState = kKeyReleasing;
  const uint8_t closed = key->mContacts;

  if (closed & ClosedBit(kContact16))
  {
    key->mSwitchTime[kContact16] = BreakContactBounce(ClickPosOf(key, kContact16));
    key->mBounceTime[kContact16] = 0;
  }
  for (int c = kContact8; c <= kContactIV; ++c)
  {
    if (!(closed & ClosedBit(c))) continue;
    const int chainedFrom = c == kContact8 ? 0 : key->mSwitchTime[c - 1];
    key->mSwitchTime[c] = chainedFrom + NoteOffRelease(velocity);
    const int bounce = BreakContactBounce(ClickPosOf(key, c));
    key->mBounceTime[c] = std::max(key->mSwitchTime[c] - bounce, 0);
  }
}

// Render thread, once per sample for every key of the active list. Steps the key's timers and
// recomputes its contact bits; a contact is counted in the loads from the sample its closing
// countdown runs out until the sample its opening countdown runs out. Returns false when the key
// is off (it has just opened its last contact, or was off already).
bool Orvax::PreprocessKey(int k, IKeyInfo* key)
{
  const int32_t state = key->mState;
  if (state == kKeyHeld) return true;
  if (state != kKeyPressing && state != kKeyReleasing) return false;
  if (k < 0 || k >= kNumKeys) return false;

  for (int c = 0; c < kNumBuses; ++c)
    if (key->mSwitchTime[c] > 0) --key->mSwitchTime[c];
  for (int c = 0; c < kNumBuses; ++c)
    if (key->mBounceTime[c] > 0) --key->mBounceTime[c];

  if (state == kKeyPressing)
  {
    uint8_t contacts = 0;
    for (int c = kContact16; c <= kContactIV; ++c)
    {
      if (key->mSwitchTime[c] != 0) continue;
      contacts |= ClosedBit(c);
      if (key->mOnBus & ClosedBit(c)) continue;
      key->mOnBus |= ClosedBit(c);
      AddContactLoad(*this, k, c, +1);
    }
    // Closing: the bounce timer counts down the bounce after the closing.
    for (int c = kContact16; c <= kContactIV; ++c)
      if (key->mBounceTime[c] >= 1) contacts |= BounceBit(c);
    key->mContacts = contacts;
    if (contacts == kAllClosed) key->mState = kKeyHeld;
    return true;
  }

  uint8_t contacts = kAllClosed;
  for (int c = kContact16; c <= kContactIV; ++c)
  {
    if (key->mSwitchTime[c] != 0) continue;
    contacts &= static_cast<uint8_t>(~ClosedBit(c));
    if (!(key->mOnBus & ClosedBit(c))) continue;
    key->mOnBus &= static_cast<uint8_t>(~ClosedBit(c));
    AddContactLoad(*this, k, c, -1);
  }
  // Opening: the bounce timer counts down to the bounce before the opening.
  for (int c = kContact16; c <= kContactIV; ++c)
    if (key->mBounceTime[c] == 0) contacts |= BounceBit(c);
  key->mContacts = contacts;
  if (contacts == kAllOpenQuiet)
  {
    key->mState = kKeyOff;
    return false;
  }
  return true;
}

// Render thread, right after a true PreprocessKey for the same key. On its own (the render loop
// reads all sounding generators at once and sums the keys itself): reads the tones of this key's
// sounding contacts (closed, drawbar out), then adds its clicks and taps to the buses.
void Orvax::ProcessKey(int k, IKeyInfo* key)
{
  if (k < 0 || k >= kNumKeys) return;
  const unsigned int sounding = key->mContacts & DrawbarsOut(*this);
  GenSet gens;
  for (int c = kContact16; c <= kContactIV; ++c)
    if (sounding & ClosedBit(c)) gens.Add(ContactGenerators(k, c));
  ToneList tones;
  PrepareTones(*this, gens, 1, &tones);
  RefreshTapGains(*this);
  ReadTones(*this, tones);
  AddKeyTones(*this, k, key, DrawbarsOut(*this), mBus);
}
