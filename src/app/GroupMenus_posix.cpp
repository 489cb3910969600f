// Without windows there are no group menus to fill.
#include "app/FrameLoopHooks.h"

void RebuildGroupMenus() {}
