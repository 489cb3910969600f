// Without windows there are no group menus to fill.
#include "app/MenuState.h"

void RebuildGroupMenus() {}
