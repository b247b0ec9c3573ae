// Opening a bundle. (Stub.)
#include "host/Host.h"
