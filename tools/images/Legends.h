// Words the panel art carries that describe what the panel does; kept here so that the tests
// can hold them to the behaviour.
#pragma once

namespace panelart
{

// The about box's hint, bottom right: a press on the box closes it (outside its link); a press
// outside the box goes to whatever lies beneath it and leaves the box open.
constexpr const char* kAboutCloseHint = "Click to close";

}  // namespace panelart
