#include "panel/Keyboard.h"

#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

namespace
{

// The frame of the pressed white key image for each white semitone (0 for the black ones);
// the key above the full octaves is a C without a notch.
constexpr int kWhiteKeyFrame[kNumSemitones] = {
    1, 0, 2, 0, 3,  // C, D, E: notch right, both sides, left
    1, 0, 4, 0, 5,  // F like C; G and A
    0, 3            // B like E
};
constexpr int kTopKeyFrame = 6;
constexpr double kVelocitySpan = 126.0;  // velocity 1 at a key's top edge, up to 127 at its end

// White key w of an octave (0 to 6) is semitone 2w up to E, 2w - 1 from F.
int WhiteSemitone(int w) { return w <= 2 ? 2 * w : 2 * w - 1; }

void Shift(IRECT* r, int dx)
{
  r->L += dx;
  r->R += dx;
}

const Orvax& PlugOf(IPlugBase* plug) { return *static_cast<const Orvax*>(plug); }

}  // namespace

IKeyboardControl::IKeyboardControl(IPlugBase* plug, int x, int y, int lowNote, int octaves, IBitmap* whiteDown,
                                   IBitmap* blackDown, const int* coords)
    : IControl(plug, IRECT(x, y, x + (kWhiteKeysPerOctave * octaves + 1) * whiteDown->W, y + whiteDown->FrameHeight())),
      mWhiteDown(*whiteDown),
      mBlackDown(*blackDown),
      mKeyHeight(whiteDown->FrameHeight()),
      mCoords(coords),
      mOctaveWidth(kWhiteKeysPerOctave * whiteDown->W),
      mNumOctaves(octaves),
      mTopKey(kNumSemitones * octaves),
      mLowNote(lowNote)
{
  SetMouseDblAsSingleClick(true);  // a quick second click plays the key again
}

int IKeyboardControl::GetMouseKey(int x, int y)
{
  if (!mTargetRECT.Contains(x, y)) return -1;
  const int dy = y - mTargetRECT.T;
  const int dx = x - mTargetRECT.L;
  const int octave = dx / mOctaveWidth;
  const int xo = dx - octave * mOctaveWidth;
  const int blackW = mBlackDown.W;
  const int blackH = mBlackDown.FrameHeight();

  int semitone = -1;
  int h = mKeyHeight;
  if (dy < blackH && octave < mNumOctaves)
    for (int s : kBlackKeySemitones)
    {
      if (xo < mCoords[s]) break;
      if (xo < mCoords[s] + blackW)
      {
        semitone = s;
        h = blackH;
        break;
      }
    }
  // Otherwise the white key by x alone; in the top zone this is always its C.
  if (semitone < 0) semitone = WhiteSemitone(xo / mWhiteDown.W);
  mVelocity = static_cast<int>(static_cast<double>(dy) / h * kVelocitySpan + 0.5) + 1;
  return semitone + kNumSemitones * octave;
}

// Due at once: the render loop executes it at the next sample it renders. A watching host
// or tool is told first, since the instrument rewrites the message it queues.
void IKeyboardControl::Send(uint8_t status, uint8_t velocity)
{
  IMidiMsg msg(0, status, static_cast<uint8_t>(mLowNote + mKey), velocity);
  if (IGraphics* g = mPlug->GetGUI()) g->ReportPanelMidi(msg);
  mPlug->ProcessMidiMsg(&msg);
}

void IKeyboardControl::SendNoteOn() { Send(mNoteOnStatus, static_cast<uint8_t>(mVelocity)); }

void IKeyboardControl::SendNoteOff() { Send(mNoteOffStatus, kKeyboardReleaseVelocity); }

void IKeyboardControl::OnMouseDown(int x, int y, IMouseMod* mod)
{
  if (mod && mod->R) return;
  const int k = GetMouseKey(x, y);
  if (k == mKey) return;  // the same key (or still none): nothing is sent
  if (mKey != -1) SendNoteOff();
  mKey = k;
  if (k != -1) SendNoteOn();
  SetDirty(true);
}

void IKeyboardControl::OnMouseDrag(int x, int y, int /*dX*/, int /*dY*/, IMouseMod* mod) { OnMouseDown(x, y, mod); }

void IKeyboardControl::OnMouseUp(int /*x*/, int /*y*/, IMouseMod* /*mod*/)
{
  if (mKey == -1) return;
  SendNoteOff();
  mKey = -1;
  SetDirty(true);
}

void IKeyboardControl::OnGUIIdle()
{
  IGraphics* g = mPlug->GetGUI();
  if (mKey == -1 || !g || g->GetControl(g->CapturedControl()) == this) return;
  OnMouseUp(0, 0, nullptr);
}

bool IKeyboardControl::Draw(IGraphics* g)
{
  const Orvax& plug = PlugOf(mPlug);
  if (plug.mNumActiveKeys == 0) return true;  // the background shows every key up
  DrawWhiteKeys(g, plug);
  DrawBlackKeys(g, plug);  // over the white keys' notches
  return true;
}

void IKeyboardControl::DrawWhiteKeys(IGraphics* g, const Orvax& plug)
{
  IRECT r(mRECT.L, mRECT.T, mRECT.L + mWhiteDown.W, mRECT.T + mKeyHeight);
  int k = 0;
  for (; k < mTopKey; k += (k % kNumSemitones == 4 || k % kNumSemitones == 11) ? 1 : 2)
  {
    if (plug.mKeys[k].mState != 0) g->DrawBitmap(&mWhiteDown, &r, kWhiteKeyFrame[k % kNumSemitones], &mBlend);
    Shift(&r, mWhiteDown.W);
  }
  if (plug.mKeys[mTopKey].mState != 0) g->DrawBitmap(&mWhiteDown, &r, kTopKeyFrame, &mBlend);
}

void IKeyboardControl::DrawBlackKeys(IGraphics* g, const Orvax& plug)
{
  // Each image stands one pixel right of its key's hit zone.
  const int left = mRECT.L + mCoords[1] + 1;
  IRECT r(left, mRECT.T, left + mBlackDown.W, mRECT.T + mBlackDown.FrameHeight());
  for (int k = 1; k <= mTopKey;)
  {
    if (plug.mKeys[k].mState != 0) g->DrawBitmap(&mBlackDown, &r, 0, &mBlend);
    const int s = k % kNumSemitones;
    if (s == 3)  // D# to F#
    {
      Shift(&r, mCoords[6] - mCoords[3]);
      k += 3;
    }
    else if (s == 10)  // A# to the next octave's C#
    {
      Shift(&r, mOctaveWidth + mCoords[1] - mCoords[10]);
      k += 3;
    }
    else
    {
      Shift(&r, mCoords[s + 2] - mCoords[s]);
      k += 2;
    }
  }
}
