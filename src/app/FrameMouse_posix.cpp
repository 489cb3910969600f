// Without windows there is no pointer to follow.
#include "app/FrameMouse.h"

void TrackMouseIdle() {}
