// How the panel's page buttons (settings button, close box, about zones, about box) switch
// pages: on the GUI thread, with the whole switch under the plug-in mutex. A state restore
// opens the settings page on a host thread that already holds that mutex, so the two switches
// never overlap, and neither waits for the other while holding another lock (the mutex is
// re-entrant and the only lock either takes first).
#pragma once

#include "shell/Orvax.h"

// Runs (plug->*operation)(hide), e.g. SwitchPage(plug, &Orvax::HideSettings, true).
inline void SwitchPage(Orvax* plug, void (Orvax::*operation)(bool), bool hide)
{
  WDL_MutexLock lock(&plug->mMutex);
  (plug->*operation)(hide);
}
