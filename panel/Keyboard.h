// The on-screen keyboard: plays the instrument with the mouse (a press sends a note-on whose
// velocity grows with the depth of the press, a drag plays key after key, the release sends the
// note-off) and shows every sounding key pressed, from the instrument's key records.
// Mouse handlers and drawing run on the GUI thread; the status bytes are written by
// Orvax::OnParamChange on whichever thread changes the receive channel.
#pragma once

#include <cstdint>

#include "iplug/IControl.h"
#include "shell/Relaxed.h"

class Orvax;

// The semitones of the black keys, in the order the hit test takes them.
constexpr int kNumBlackKeys = 5;
constexpr int kBlackKeySemitones[kNumBlackKeys] = {1, 3, 6, 8, 10};
constexpr int kWhiteKeysPerOctave = 7;
constexpr uint8_t kNoteOnStatus = 0x90;
constexpr uint8_t kNoteOffStatus = 0x80;
constexpr uint8_t kKeyboardReleaseVelocity = 64;

class IKeyboardControl : public IControl
{
public:
  IKeyboardControl(IPlugBase* plug, int x, int y, int lowNote, int octaves, IBitmap* whiteDown, IBitmap* blackDown,
                   const int* coords);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseWheel(int /*x*/, int /*y*/, IMouseMod* /*mod*/, int /*d*/) override {}
  bool Draw(IGraphics* g) override;
  // A key still held when the mouse has gone to another control, or to none, lost its
  // release (the capture dropped by a new press, the view closed): its note-off is sent here,
  // at the next tick, so that no note sticks.
  void OnGUIIdle() override;

  // The key index under the point (setting mVelocity), or -1 outside the keyboard.
  int GetMouseKey(int x, int y);
  void SendNoteOn();
  void SendNoteOff();

  int HeldKey() const { return mKey; }
  int Velocity() const { return mVelocity; }

  // The receive channel's status bytes, written by Orvax::OnParamChange.
  Relaxed<uint8_t> mNoteOnStatus{kNoteOnStatus};
  Relaxed<uint8_t> mNoteOffStatus{kNoteOffStatus};

private:
  void Send(uint8_t status, uint8_t velocity);
  void DrawWhiteKeys(IGraphics* g, const Orvax& plug);
  void DrawBlackKeys(IGraphics* g, const Orvax& plug);

  IBitmap mWhiteDown;  // the pressed white key, six frames by key shape
  IBitmap mBlackDown;  // the pressed black key; its size is a black key's hit zone
  int mKeyHeight;
  const int* mCoords;
  int mOctaveWidth;
  int mNumOctaves;
  int mTopKey;
  int mKey = -1;
  int mLowNote;
  int mVelocity = 1;
};
