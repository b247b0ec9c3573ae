// Test kit for the panel's own controls: the mouse as the graphics object dispatches it (press,
// drag, release, double click, wheel, each with its flags), a probe standing in for the learn
// display that records every learn report the hit tests make, and a graphics object that
// records what a control draws instead of drawing it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/PanelTestKit.h"

namespace panel_test
{

inline IMouseMod Left() { return IMouseMod(true); }
inline IMouseMod Command() { return IMouseMod(true, true); }
inline IMouseMod Shift() { return IMouseMod(true, false, true); }
inline IMouseMod Control() { return IMouseMod(true, false, false, true); }

struct Mouse
{
  IGraphics* g;

  void Press(int x, int y, IMouseMod mod = Left()) { g->OnMouseDown(x, y, &mod); }
  void Drag(int x, int y, IMouseMod mod = Left()) { g->OnMouseDrag(x, y, &mod); }
  void Release(int x, int y, IMouseMod mod = Left()) { g->OnMouseUp(x, y, &mod); }
  void DblClick(int x, int y, IMouseMod mod = Left()) { g->OnMouseDblClick(x, y, &mod); }
  void Wheel(int x, int y, int d, IMouseMod mod = Left()) { g->OnMouseWheel(x, y, &mod, d); }
};

// Takes index 48 of the control list (the display and the controls above it move up by one,
// which leaves the drawbars, sliders and everything below 48 where they are). Never hit.
class LearnProbe : public IControl
{
public:
  explicit LearnProbe(IPlugBase* plug) : IControl(plug, IRECT()) {}
  bool Draw(IGraphics* /*graphics*/) override { return true; }
  void SetValueFromPlug(double value) override { mReports.push_back(value); }
  std::vector<double> mReports;
};

inline LearnProbe* InsertLearnProbe(PanelOrvax& plug)
{
  auto* probe = new LearnProbe(&plug);
  plug.GetGUI()->GetControls()->Insert(kLearnInfoCtrl, probe);
  return probe;
}

// Every image part and text a control's Draw asks for, in order.
class RecordingGraphics : public IGraphics
{
public:
  struct Blit
  {
    const IBitmap* bitmap;
    IRECT dest;
    int srcX, srcY;
  };
  struct Text
  {
    std::string text;
    IRECT dest;
    IText style;
  };
  // A value prompt: the control's drawing rectangle and the parameter at the time of the call.
  struct Prompt
  {
    IRECT rect;
    IParam* param;
  };

  explicit RecordingGraphics(IPlugBase* plug) : IGraphics(plug, 900, 546) {}
  using IGraphics::DrawBitmap;
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* /*blend*/) override
  {
    mBlits.push_back({bitmap, *dest, srcX, srcY});
    return mBitmapsDraw;
  }
  bool DrawIText(IText* text, char* str, IRECT* dest) override
  {
    mTexts.push_back({str, *dest, *text});
    return true;
  }

  void PromptUserInput(IControl* control, IParam* param) override { mPrompts.push_back({*control->GetRECT(), param}); }

  bool mBitmapsDraw = true;  // what DrawBitmap reports
  std::vector<Blit> mBlits;
  std::vector<Text> mTexts;
  std::vector<Prompt> mPrompts;
};

// An instance whose controls can be shown another graphics object for a while (to watch the
// calls they make on it, such as the value prompt).
class SwappableOrvax : public PanelOrvax
{
public:
  // Returns the graphics object that stood before.
  IGraphics* SwapGUI(IGraphics* graphics)
  {
    std::swap(mGraphics, graphics);
    return graphics;
  }
};

}  // namespace panel_test
