// The progress line of a long render: audio seconds done of the total and the real-time factor
// so far, redrawn in place on stderr a few times a second. Silent when stderr is not a terminal.
// Updated and finished on the tool's render thread.
#pragma once

#include <chrono>

namespace orvtools
{

class ProgressLine
{
public:
  // enabled: draw at all (normally: stderr is a terminal).
  ProgressLine(double totalSeconds, bool enabled);
  // Redraws when the last drawing is old enough; cheap otherwise.
  void Update(double audioSeconds, double renderCpuSeconds);
  // Clears the line (when anything was drawn).
  void Finish();

private:
  double mTotalSeconds;
  bool mEnabled;
  bool mDrawn = false;
  std::chrono::steady_clock::time_point mLastDraw;
};

}  // namespace orvtools
