// Without a window system there is no window to reach and no queue to pump.
#include "app/LayerHooks.h"

void InstallWindowHooks() {}
