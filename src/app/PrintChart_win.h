// Printing the charts of the current screen pattern, the page setup with
// the chart as its sample, and the chart picture on the clipboard. All
// three draw the screen once into an enhanced metafile and play it fitted.
#pragma once

#include <windows.h>
#include <commdlg.h>

// The picture of every chart of the current pattern, drawn from copies of
// the slots' contexts (the live ones stay as they are); null on failure.
HENHMETAFILE RenderScreenToMetafile();

// The three commands. Each reports its own failures; the main window is
// enabled again on every path.
void CopyChartToClipboard();
void OpenPageSetup();
void PrintChart();

// The page-setup dialog's sample: the picture, on WM_PSD_GREEKTEXTRECT.
UINT_PTR CALLBACK PagePaintHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialogs are run through these; tests hand in their own to see what
// they are given and to answer without a window. Null restores the real ones.
using PrintDialogRunner = BOOL(WINAPI*)(PRINTDLGA* dialog);
using PageSetupRunner = BOOL(WINAPI*)(PAGESETUPDLGA* dialog);
void SetPrintDialogRunners(PrintDialogRunner print, PageSetupRunner pageSetup);

// The steps of a print job, told to the observer as they happen; none in
// the program (a test follows the job through it).
enum class PrintJobStep { Named, PagePrinted, Aborted, Ended };
using PrintJobObserver = void (*)(PrintJobStep step, const wchar_t* documentName);
void SetPrintJobObserver(PrintJobObserver observer);
