// What the summary window and the asset graph share: captioned child
// windows of a result sheet that stay inside its client area, move when
// dragged by any point or by the caption, keep to the right or bottom edge
// they were dropped on, and only hide when closed.
#pragma once

#include "simulator/SummaryLines.h"

#include <windows.h>

#include <string>

enum class FloatingKind { Summary, Graph };

// The kind's placement and shown flag in the sheet.
FloatingPlacement FloatingPlacementOf(SimSheet* sheet, FloatingKind kind);
int32_t* FloatingShownFlag(SimSheet* sheet, FloatingKind kind);
// The kind's window of the sheet's view, or null.
HWND FloatingWindowOf(HWND sheetWindow, FloatingKind kind);

// Creates the kind's window hidden at the sheet's saved placement (an
// unusable width or height takes the minimum), with the shared font.
HWND CreateFloatingWindow(HWND sheetWindow, FloatingKind kind, const wchar_t* className, const wchar_t* caption,
                          int id, DWORD extraStyle);
// Creates the window when the sheet has none, keeps it inside the sheet,
// shows it in front at its placement and sets the shown flag.
HWND ShowFloatingWindow(HWND sheetWindow, FloatingKind kind);
// Hides the window and clears the shown flag.
void HideFloatingWindow(HWND sheetWindow, FloatingKind kind);
// After the sheet was resized: a visible window whose placement the clamp
// changed is moved there.
void ReplaceFloatingWindow(HWND sheetWindow, FloatingKind kind);

// The messages both windows handle alike: the drag by any point, the move
// by the caption, the placement and dock flags, the minimum size and the
// close. True when the message was taken (result set).
bool HandleFloatingMessage(HWND window, FloatingKind kind, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT* result);
// Mouse, scroll and command messages count as user input.
bool IsFloatingInputMessage(UINT message);
// On a size change: the placement and the dock flags from the window.
void TakeFloatingSize(HWND window, FloatingKind kind);

// The program's shared font, or the system's GUI font.
HFONT FloatingFont();
// The text's width in the dc's font.
int FloatingTextWidth(HDC dc, const std::wstring& text);
// A paint on white with the shared font, through a memory bitmap (straight
// to the window when none can be made).
void PaintFloatingWindow(HWND window, void (*draw)(HWND window, HDC dc, const RECT& client));
// Registers a floating window class once; true when it is registered.
bool RegisterFloatingClass(const wchar_t* className, WNDPROC procedure, bool* registered);
