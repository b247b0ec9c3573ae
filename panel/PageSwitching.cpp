// Switching between the main page, the settings page and the about box. Called by the
// constructor, the state restore and the panel's page buttons; never on two threads at once.
#include "iplug/IGraphics.h"
#include "shell/Orvax.h"

void Orvax::HideSettingsControls(bool /*hide*/)
{
  if (IGraphics* graphics = GetGUI())
    if (IControl* learnButton = graphics->GetControl(kLearnButtonCtrl)) learnButton->SetValueFromPlug(0.0);
  MidiLearn(-1);
}

void Orvax::HideSettings(bool hide) { HideSettingsControls(hide); }

void Orvax::HideAbout(bool /*hide*/) {}
