/*
 * Registers the view factory by class name during static initialisation, then opens the editor of
 * the plug-in object found behind a given Audio Unit.
 */
#include "shell/OrvaxView.h"

#include "iplug/IGraphics.h"
#include "iplug/IPlugBase.h"
#include "shell/OrvaxIdentity.h"

namespace
{
AUCocoaUIBase* AllocOrvaxView() { return (new Orvax_View)->init(); }
const bool gRegistered = AUCocoaRegisterClass(kViewClassName, AllocOrvaxView);
}  // namespace

Orvax_View* Orvax_View::init()
{
  (void)gRegistered;
  mPlug = nullptr;
  return this;
}

void* Orvax_View::uiViewForAudioUnit(AudioUnit audioUnit, int /*width*/, int /*height*/)
{
  // Component storage is an untyped pointer, so this cast needs it stored as IPlugBase*.
  mPlug = audioUnit ? static_cast<IPlugBase*>(GetComponentInstanceStorage(audioUnit)) : nullptr;
  if (!mPlug || !mPlug->GetGUI()) return nullptr;
  return mPlug->GetGUI()->OpenWindow(nullptr);
}

const char* Orvax_View::description() { return kViewDescription; }
