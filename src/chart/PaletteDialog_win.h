// The palette dialog (template 248) with its colour cells, and the brushes
// of the named colours that the memo dialog draws with.
#pragma once

#include "stockdb/SettingsImage.h"

#include <windows.h>

// A colour cell tells its dialog that it gained (lParam 1) or lost (lParam
// 0) the focus, with its handle in wParam; the dialog frames it meanwhile.
constexpr UINT kColorCellFocusNotice = WM_USER + 100;

// Registers the colour-cell class (named by string 116) at start-up, before
// any dialog uses it.
bool RegisterColorCellClass(HINSTANCE instance);
LRESULT CALLBACK ColorCellWndProc(HWND cell, UINT message, WPARAM wParam, LPARAM lParam);

// What the dialog edits: a copy of the whole settings image, so that Cancel
// leaves the live one untouched.
struct PaletteDialogState {
    SettingsImage working;
};

// Makes the colour cells placed in a window (the indicator sheet's pages)
// edit the given working copy; null lets them edit nothing again.
void SetColorCellOwner(HWND window, PaletteDialogState* state);
// The class name of the colour cells (string 116); false when missing.
bool ColorCellClass(wchar_t* name, int chars);

// Runs the dialog modally on a working copy of the settings; OK copies it
// back and repaints the main window. Returns IDOK or IDCANCEL.
INT_PTR OpenPaletteDialog();
INT_PTR CALLBACK PaletteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The same dialog without a message loop of its own (the caller destroys it).
HWND CreatePaletteDialog(HWND owner, PaletteDialogState* state);

// What the dialog's load and save buttons do once a file is chosen: a file
// that is not a palette is refused with string 125, read and write failures
// are shown in the error box; a loaded palette is shown at once.
void LoadPaletteFileIntoDialog(HWND dialog, const char* path);
void SavePaletteFileFromDialog(HWND dialog, const char* path);

// The named colours' brushes, from start-up to exit.
bool CreateNamedColorBrushes();
void DeleteNamedColorBrushes();
// The brush of a colour number; null when the number is out of range or
// the brushes do not exist.
HBRUSH NamedColorBrush(int index);
// The memo dialog's colour combo: the sixteen names in table order.
void FillNamedColorCombo(HWND combo, int selection);
void DrawNamedColorItem(const DRAWITEMSTRUCT& item);
