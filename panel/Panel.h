// The editor panel: its graphics object with the background and the 50 controls in their
// fixed order (panel/PanelList.cpp). Built by the constructor on the thread that opens the
// component.
#pragma once

class IGraphics;
class Orvax;

IGraphics* MakePanel(Orvax* plug);
