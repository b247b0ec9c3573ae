// The panel's graphics object. The controls are not built yet: every call the main class makes
// on a control index finds no control and does nothing.
#include "panel/Panel.h"
#include "shell/Entry.h"
#include "shell/Orvax.h"
#include "shell/OrvaxIdentity.h"

IGraphics* MakePanel(Orvax* plug) { return MakeGraphics(plug, kPanelWidth, kPanelHeight, 0); }
