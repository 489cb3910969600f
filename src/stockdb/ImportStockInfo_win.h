#pragma once

#include "platform/Ui.h"

#include <windows.h>

// Asks for a stock master file (plain or the first member of a zip) and
// merges it into the stock table when it has one of the two known sizes.
void ImportStockInfoFile(HINSTANCE instance, WindowRef owner);
