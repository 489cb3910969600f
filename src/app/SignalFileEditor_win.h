// The signal file editor (dialog 186, command 32901): the user's automatic
// groups with a signal kind and valid scenarios copied into a plug-in
// signal file, saved for distribution, or a file opened to edit it and to
// write its entries back into manual groups.
#pragma once

#include <windows.h>

void OpenSignalFileEditor();
INT_PTR CALLBACK SignalFileEditorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
