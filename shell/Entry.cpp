// The exported entry points, the plug-in factory and the graphics factory. The entries run on
// whichever host thread calls the component; the dispatcher behind them guards every call.
#include "shell/Entry.h"

#include <memory>

#include "iplug/IGraphics.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

extern "C" ComponentResult Orvax_Entry(ComponentParameters* params, void* storage)
{
  return IPlugAU::IPlugAUEntry(params, storage);
}

extern "C" ComponentResult Orvax_ViewEntry(ComponentParameters* params, void* storage)
{
  return IPlugAU::IPlugAUCarbonViewEntry(params, storage);
}

// Instances opened at the same time are constructed one after the other.
IPlugAU* MakePlug()
{
  static WDL_Mutex sMutex;
  WDL_MutexLock lock(&sMutex);
  IPlugInstanceInfo info;
  info.mBundleID.Set(kBundleID);
  info.mCocoaViewFactoryClassName.Set(kViewClassName);
  return new Orvax(info);
}

IGraphics* MakeGraphics(IPlugAU* plug, int width, int height, int fps)
{
  std::unique_ptr<IGraphicsMac> graphics(new IGraphicsMac(plug, width, height, fps));
  graphics->SetBundleID(kBundleID);  // may throw: the graphics object must not leak then
  return graphics.release();
}
