// The graphics object's control list, the values it hands to controls, the redraw tick and the
// editor view's open and close. The list is built on the constructing thread; values arrive on
// any thread; the tick and the view run on the GUI thread.
#include "iplug/IGraphics.h"

#include <memory>

#include "iplug/IGraphicsView.h"
#include "iplug/IPlugBase.h"
#include "iplug/IStockControls.h"

IGraphics::IGraphics(IPlugBase* plug, int width, int height, int fps)
    : mPlug(plug), mWidth(width), mHeight(height), mFPS(fps < 1 ? kDefaultFPS : fps)
{
}

IGraphics::~IGraphics()
{
  delete mView;
  mControls.Empty(true);
}

IBitmap IGraphics::LoadIBitmap(int /*id*/, const char* /*name*/, int nStates)
{
  return IBitmap(nullptr, 0, 0, nStates);
}

void IGraphics::AttachBackground(int id, const char* name)
{
  IBitmap background = LoadIBitmap(id, name, 1);
  std::unique_ptr<IControl> control(new IBitmapControl(mPlug, 0, 0, -1, &background, IChannelBlend::kBlendOpaque));
  mControls.Insert(0, control.get());
  control.release();
}

int IGraphics::AttachControl(IControl* control)
{
  mControls.Add(control);
  return mControls.GetSize() - 1;
}

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized)
{
  // Controls work on normalised values.
  if (!normalized)
  {
    IParam* param = mPlug ? mPlug->GetParam(paramIdx) : nullptr;
    if (!param) return;
    value = param->GetNormalized(value);
  }
  for (int i = 0; i < mControls.GetSize(); ++i)
  {
    IControl* control = mControls.Get(i);
    if (control->ParamIdx() == paramIdx) control->SetValueFromPlug(value);
  }
}

void IGraphics::SetAllControlsDirty()
{
  for (int i = 0; i < mControls.GetSize(); ++i) mControls.Get(i)->SetDirty(false);
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int state, const IChannelBlend* blend)
{
  if (!bitmap) return false;
  int srcY = 0;
  if (state > 1 && bitmap->N > 1) srcY = static_cast<int>(double(bitmap->H) * (state - 1) / bitmap->N + 0.5);
  return DrawBitmap(bitmap, dest, 0, srcY, blend);
}

bool IGraphics::DrawBitmap(IBitmap* /*bitmap*/, IRECT* /*dest*/, int /*srcX*/, int /*srcY*/,
                           const IChannelBlend* /*blend*/)
{
  return false;
}

bool IGraphics::DrawIText(IText* /*text*/, char* /*str*/, IRECT* /*dest*/) { return false; }

bool IGraphics::OpenURL(const char* /*url*/, const char* /*windowTitle*/, const char* /*confirmText*/,
                        const char* /*errorText*/)
{
  return false;
}

void IGraphics::PromptUserInput(IControl* /*control*/, IParam* /*param*/) {}

void IGraphics::NoteTextLine(const IRECT& line)
{
  if (mDrawing && mDrawing->AddTextLine(line)) mNewTextLines = mNewTextLines.Union(line);
}

void IGraphics::RedrawArea(const IRECT& area)
{
  BeginRedraw(area);
  for (int i = 0; i < mControls.GetSize(); ++i)
  {
    IControl* control = mControls.Get(i);
    if (control->IsHidden() || !control->GetPaintedRECT().Intersects(area)) continue;
    mDrawing = control;
    control->Draw(this);
    mDrawing = nullptr;
  }
  EndRedraw();
}

bool IGraphics::Tick(IRECT* area)
{
  IRECT dirty;
  for (int i = 0; i < mControls.GetSize(); ++i)
  {
    IControl* control = mControls.Get(i);
    control->OnGUIIdle();
    if (control->TakeDirty()) dirty = dirty.Union(control->GetPaintedRECT());
  }
  const bool draw = !dirty.Empty();
  if (draw)
  {
    mNewTextLines = IRECT();
    RedrawArea(dirty);
    // A text drawn for the first time may reach past the area it was drawn in, which cut it
    // off: now that its line is known, the part outside is drawn as well.
    const IRECT added = mNewTextLines;
    if (!added.Empty())
    {
      RedrawArea(added);
      dirty = dirty.Union(added);
    }
  }
  if (area) *area = dirty;
  for (int i = 0; i < mControls.GetSize(); ++i) mControls.Get(i)->SetClean();
  return draw;
}

void IGraphics::ReportPanelMidi(const IMidiMsg& msg)
{
  if (mObserver) mObserver->OnPanelMidi(msg.mStatus, msg.mData1, msg.mData2);
}

void* IGraphics::OpenWindow(void* /*parentView*/)
{
  if (!mView) mView = new IGraphicsView(this);
  mWindowOpen = true;
  return static_cast<AUView*>(mView);
}

void IGraphics::CloseWindow()
{
  if (GetControl(mMouseCapture))
  {
    IMouseMod left(true);
    OnMouseUp(mMouseX, mMouseY, &left);
  }
  mWindowOpen = false;
}
