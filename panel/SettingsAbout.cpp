// The page buttons, the settings page background, the about box and the help button. Every
// page switch runs under the plug-in mutex (re-entrant), so a switch from the panel never
// overlaps one from a state restore on a host thread.
#include "panel/SettingsAbout.h"

#include <cstdio>

#include "iplug/IGraphics.h"
#include "panel/PageButtons.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

namespace
{
constexpr double kOn = 0.5;

// The settings page: where its background takes the mouse, and its close box.
constexpr int kPageHitLeft = 30, kPageHitWidth = 690, kPageHitHeight = 310;
constexpr int kCloseBoxMinDx = 651, kCloseBoxMaxDy = 13;  // dx > 651 and dy <= 13

// The about box: the version's rectangle and the link zone, from the box's top left corner.
constexpr int kVersionDx = 125, kVersionDy = 90, kVersionDx2 = 452, kVersionDy2 = 103;
constexpr int kLinkMinDx = 38, kLinkMaxDx = 232, kLinkMinDy = 169, kLinkMaxDy = 184;  // min < d <= max
constexpr int kVersionTextSize = 17;
const IColor kVersionColor(255, 80, 80, 80);

Orvax* OrvaxOf(IPlugBase* plug) { return static_cast<Orvax*>(plug); }

bool AboutBoxVisible(IPlugBase* plug)
{
  IGraphics* graphics = plug->GetGUI();
  const IControl* about = graphics ? graphics->GetControl(kAboutBoxCtrl) : nullptr;
  return about && !about->IsHidden();
}
}  // namespace

// ---- ISettingsToggleControl ------------------------------------------------------------------------

ISettingsToggleControl::ISettingsToggleControl(IPlugBase* plug, int x, int y, IBitmap* bitmap)
    : IBitmapControl(plug, x, y, -1, bitmap, IChannelBlend::kBlendNone)
{
  SetMouseDblAsSingleClick(true);
}

// The page switching sets this control's value: 1 exactly while the page is open.
void ISettingsToggleControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) return;
  Orvax* plug = OrvaxOf(mPlug);
  WDL_MutexLock lock(&plug->mMutex);
  const bool pageOpen = GetValue() >= kOn;
  if (pageOpen && AboutBoxVisible(plug))
    plug->HideAbout(true);
  else
    plug->HideSettings(pageOpen);
}

// ---- ISettingsControl ----------------------------------------------------------------------------

ISettingsControl::ISettingsControl(IPlugBase* plug, int x, int y, IBitmap* bitmap)
    : IBitmapControl(plug, x, y, -1, bitmap, IChannelBlend::kBlendNone)
{
  mTargetRECT = IRECT(x + kPageHitLeft, y, x + kPageHitWidth, y + kPageHitHeight);
}

void ISettingsControl::OnMouseDown(int x, int y, IMouseMod* mod)
{
  if (mod && mod->R) return;
  const int dx = x - mRECT.L, dy = y - mRECT.T;
  if (dx > kCloseBoxMinDx && dy <= kCloseBoxMaxDy) SwitchPage(OrvaxOf(mPlug), &Orvax::HideSettings, true);
}

// ---- IAboutToggleControl ---------------------------------------------------------------------------

IAboutToggleControl::IAboutToggleControl(IPlugBase* plug, IRECT* rect) : IInvisibleSwitchControl(plug, rect, -1)
{
  SetMouseDblAsSingleClick(true);
}

void IAboutToggleControl::OnMouseDown(int /*x*/, int /*y*/, IMouseMod* mod)
{
  if (mod && mod->R) return;
  Orvax* plug = OrvaxOf(mPlug);
  WDL_MutexLock lock(&plug->mMutex);
  plug->HideAbout(AboutBoxVisible(plug));
}

// ---- IAboutControl -----------------------------------------------------------------------------------

IAboutControl::IAboutControl(IPlugBase* plug, int x, int y, IBitmap* bitmap, IChannelBlend::EBlendMethod blend)
    : IBitmapControl(plug, x, y, -1, bitmap, blend),
      mVersionRECT(x + kVersionDx, y + kVersionDy, x + kVersionDx2, y + kVersionDy2)
{
}

void IAboutControl::OnMouseDown(int x, int y, IMouseMod* mod)
{
  if (mod && mod->R) return;
  const int dx = x - mRECT.L, dy = y - mRECT.T;
  IGraphics* graphics = mPlug->GetGUI();
  if (dx > kLinkMinDx && dx <= kLinkMaxDx && dy > kLinkMinDy && dy <= kLinkMaxDy)
  {
    if (graphics) graphics->OpenURL(kProductWebPage);
    return;
  }
  SwitchPage(OrvaxOf(mPlug), &Orvax::HideAbout, true);
}

bool IAboutControl::Draw(IGraphics* graphics)
{
  if (!IBitmapControl::Draw(graphics)) return false;
  IText text(kVersionTextSize, &kVersionColor, nullptr, IText::kStyleNormal, IText::kAlignNear, 0);
  char version[16];
  std::snprintf(version, sizeof(version), "%s", mVersionStr);
  return graphics->DrawIText(&text, version, &mVersionRECT);
}

// ---- IHelpControl ------------------------------------------------------------------------------------

IHelpControl::IHelpControl(IPlugBase* plug, WDL_String* helpPath, int x, int y, IBitmap* bitmap,
                           IChannelBlend::EBlendMethod blend)
    : IBitmapControl(plug, x, y, -1, bitmap, blend)
{
  if (!helpPath)
  {
    GrayOut(true);
    mBlend.mWeight = 1.0f;  // shown at full weight although it never reacts
  }
}
