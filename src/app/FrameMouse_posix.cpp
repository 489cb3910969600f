// Without windows there is no pointer to follow.
#include "app/FrameLoopHooks.h"

void TrackMouseIdle() {}
