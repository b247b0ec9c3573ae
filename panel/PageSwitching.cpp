// Switching between the main page, the settings page and the about box. The page state is
// control 12's value with the hidden flags of controls 17 to 47, 49 and 50. Called by the
// constructor, the state restore (host thread, plug-in mutex held) and the panel's page
// buttons (GUI thread, which take the plug-in mutex first so that no two switches overlap).
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

namespace
{
IControl* PanelControl(Orvax& plug, int index)
{
  IGraphics* graphics = plug.GetGUI();
  return graphics ? graphics->GetControl(index) : nullptr;
}

void HideControl(Orvax& plug, int index, bool hide)
{
  if (IControl* control = PanelControl(plug, index)) control->Hide(hide);
}

void SetControlFromPlug(Orvax& plug, int index, double value)
{
  if (IControl* control = PanelControl(plug, index)) control->SetValueFromPlug(value);
}

bool SettingsPageOpen(Orvax& plug)
{
  const IControl* toggle = PanelControl(plug, kSettingsToggleCtrl);
  return toggle && toggle->GetValue() >= 0.5;
}

bool AboutBoxVisible(Orvax& plug)
{
  const IControl* about = PanelControl(plug, kAboutBoxCtrl);
  return about && !about->IsHidden();
}
}  // namespace

void Orvax::HideSettingsControls(bool hide)
{
  for (int index = kSettingsPanelCtrl; index <= kMidiChCtrl; ++index) HideControl(*this, index, hide);
  HideControl(*this, kQCCtrl, hide);
  HideControl(*this, kLearnButtonCtrl, hide);
  SetControlFromPlug(*this, kLearnButtonCtrl, 0.0);
  MidiLearn(-1);
}

void Orvax::HideAbout(bool hide)
{
  if (SettingsPageOpen(*this)) HideSettingsControls(!hide);
  HideControl(*this, kAboutBoxCtrl, hide);
}

void Orvax::HideSettings(bool hide)
{
  if (hide)
    SetControlFromPlug(*this, kSettingsToggleCtrl, 0.0);
  else
  {
    if (AboutBoxVisible(*this)) HideAbout(true);
    SetControlFromPlug(*this, kSettingsToggleCtrl, 1.0);
  }
  HideSettingsControls(hide);
}
