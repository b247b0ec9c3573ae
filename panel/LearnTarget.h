// The learn report of the learn-aware hit tests: a control found under the mouse tells the
// learn display (control 48) which parameter it is bound to. GUI thread, during the mouse
// search of the graphics object.
#pragma once

class IPlugBase;

// Hands the parameter index, as a double, to the learn display's SetValueFromPlug; nothing
// when the panel or the display is absent.
void ReportLearnTarget(IPlugBase* plug, int paramIdx);
