/*
 * Relays the parameter index from a hit test to the learn display.
 */
#include "panel/LearnTarget.h"

#include "iplug/IGraphics.h"
#include "iplug/IPlugBase.h"
#include "shell/OrvaxIds.h"

void ReportLearnTarget(IPlugBase* plug, int paramIdx)
{
  IGraphics* g = plug ? plug->GetGUI() : nullptr;
  // No range check here: the display itself ignores -1.
  if (IControl* display = g ? g->GetControl(kLearnInfoCtrl) : nullptr)
    display->SetValueFromPlug(static_cast<double>(paramIdx));
}
