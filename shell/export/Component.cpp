// The component library's own translation unit: the entry points come from the instrument
// library (linked whole, so that the view factory's class registration is kept).
#include "shell/Entry.h"
