// Orvax_View: the view factory the host instantiates by class name to open the editor panel.
// Runs on the host's GUI thread.
#pragma once

#include "au/AUCocoaUIBase.h"

class IPlugBase;

class Orvax_View : public AUCocoaUIBase
{
public:
  // Clears mPlug; returns the object itself.
  Orvax_View* init();
  // The panel's view for the Audio Unit; null when the unit has no instrument object or the
  // instrument has no graphics object. The size is not used.
  void* uiViewForAudioUnit(AudioUnit audioUnit, int width, int height) override;
  unsigned interfaceVersion() override { return 0; }
  const char* description() override;

  IPlugBase* mPlug = nullptr;
};
