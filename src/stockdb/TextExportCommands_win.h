// The four menu commands between ken.dat / stockinf.dat and their texts,
// and the save dialog of the stock-master export.
#pragma once

#include "platform/Ui.h"

#include <windows.h>

// The save dialog: title, filter ("*.*" when none), overwrite prompt,
// default extension "txt", the proposed name already in pathOut (260
// bytes). 1 when a name was chosen.
uint32_t ChooseTextSaveFile(HINSTANCE instance, WindowRef owner, const char* title, char* pathOut,
                            char* fileTitleOut, const char* filter);

void ExportSplitListText();
void ImportSplitListText();
void ExportStockMasterText();
void ImportStockMasterText();
