// The events orvanta-panel applies to the editor view, as read from the command line (-e) and
// from a script file (one event a line, # comments), and the check that every one of them is
// usable before any is applied. Tool main thread.
#pragma once

#include <string>
#include <vector>

namespace orvtools
{

struct PanelEvent
{
  enum Kind
  {
    kPress,
    kRelease,
    kDrag,
    kDblClick,
    kWheel,
    kParam,
    kMidi,
    kRender,
    kTick,
    kSnap
  } kind;
  long args[4] = {0, 0, 0, 0};  // X Y [DX DY | D], INDEX, STATUS DATA1 DATA2, FRAMES
  double value = 0.0;           // param: the real value
  unsigned modifiers = 0;       // kAUViewMod_... bits
  std::string file;             // snap
  std::string where;            // "-e 2" or "script.txt:7", for messages
};

constexpr long kMaxCoordinate = 100000;
constexpr long kMaxRenderFrames = 192000L * 600;  // ten minutes at the highest rate

// Reads one event; false with a message (without its place) when the text is not one.
bool ParsePanelEvent(const std::string& text, PanelEvent* event, std::string* error);

// Reads the script's lines after the -e events; false with "PLACE: reason" for the first bad
// one (a script that cannot be read included).
bool ReadPanelEvents(const std::vector<std::string>& commandLineEvents, const std::string& scriptPath,
                     std::vector<PanelEvent>* events, std::string* error);

}  // namespace orvtools
