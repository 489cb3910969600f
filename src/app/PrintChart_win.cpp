#include "app/PrintChart_win.h"

#include "app/ChartSlots.h"
#include "app/FramePaint_win.h"
#include "app/FrameState.h"
#include "app/FrameWindows_win.h"
#include "app/PrintChartTexts.h"
#include "chart/ChartDrawSupport_win.h"
#include "chart/ChartDraw_win.h"
#include "chart/PrintDocumentName.h"
#include "chart/PrintPicture_win.h"
#include "chart/PrintSettings.h"
#include "chart/SharedGdi_win.h"
#include "chart/TextMeasure_win.h"
#include "chart/UiWords.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

PrintDialogRunner s_printDialog = PrintDlgA;
PageSetupRunner s_pageSetupDialog = PageSetupDlgA;
// The picture the page-setup sample shows while the dialog runs.
HENHMETAFILE s_printMetafile = nullptr;
PrintJobObserver s_printJobObserver = nullptr;

void TellJobStep(PrintJobStep step, const wchar_t* documentName)
{
    if (s_printJobObserver) s_printJobObserver(step, documentName);
}

HWND MainWindow() { return g_frameWindows.frame; }

void Tell(const char* text) { ShowMessageText(GetMainWindowRef(), text, kProgramTitle, kMsgOk | kMsgIconExclamation); }

void TellWithCode(const char* format, unsigned long code)
{
    char text[320];
    snprintf(text, sizeof text, format, code);
    Tell(text);
}

// --- The picture ---------------------------------------------------------------

void OutlineAndInvert(HDC dc, const RECT& rect)
{
    DrawRectOutline(dc, rect);
    InvertFrame(dc, rect);
}

// One chart slot, as the window shows it, from a copy of its context: the
// drawing never touches the live context.
void DrawSlotPicture(HDC dc, int slot, HPEN pen)
{
    const ChartView* live = SlotView(slot);
    if (!HasChartContextBuffers(live)) return;
    static ChartView copy;
    copy = *live;
    copy.forecastBarsShown = SlotShowsForecastBars(copy);
    copy.forecastBarCount = g_forecast[slot].forecastCount;
    const RECT slotRect = ToRect(g_frame.slots[slot].chartRect);
    FillButtonFace(dc, slotRect);
    DrawSunkenFrame(dc, slotRect);
    DrawChart(dc, CurrentSlot(slot), copy);
    HGDIOBJ previous = SelectObject(dc, pen);
    for (int pane = 0; pane < LayoutPaneCount(CurrentSlot(slot)); ++pane) {
        DrawPaneTitle(dc, slot, pane, false);
        RECT paneRect = ToRect(copy.layout.panes[pane].paneRect);
        ++paneRect.bottom;
        OutlineAndInvert(dc, paneRect);
    }
    OutlineAndInvert(dc, slotRect);
    SelectObject(dc, previous);
}

// The union of the slots' rectangles in the metafile's frame unit
// (hundredths of millimetres of the reference device). The right and
// bottom edges are the pixels past the charts, so that the picture played
// into a rectangle of the charts' size is drawn one to one.
bool PictureFrame(HDC reference, RECT* frame)
{
    RECT charts = {};
    for (int slot = 0; slot < CurrentChartCount(); ++slot) {
        const RECT one = ToRect(g_frame.slots[slot].chartRect);
        UnionRect(&charts, &charts, &one);
    }
    const int pixelsWide = GetDeviceCaps(reference, HORZRES), pixelsHigh = GetDeviceCaps(reference, VERTRES);
    if (IsRectEmpty(&charts) || pixelsWide <= 0 || pixelsHigh <= 0) return false;
    const double perPixelX = GetDeviceCaps(reference, HORZSIZE) * 100.0 / pixelsWide;
    const double perPixelY = GetDeviceCaps(reference, VERTSIZE) * 100.0 / pixelsHigh;
    *frame = {std::lround(charts.left * perPixelX), std::lround(charts.top * perPixelY),
              std::lround(charts.right * perPixelX), std::lround(charts.bottom * perPixelY)};
    return true;
}

// The print dialogs may free or replace the printer blocks they are given:
// they always get fresh copies, and the settings keep their own bytes.
HGLOBAL GlobalCopyOf(const uint8_t* bytes, uint32_t size)
{
    if (size == 0) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!block) return nullptr;
    if (void* memory = GlobalLock(block)) {
        memcpy(memory, bytes, size);
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}

// Takes the dialog's blocks back into the settings when they fit, checked
// as the file's loader checks them; frees them either way.
void TakeBackPrinterBlocks(HGLOBAL devNames, HGLOBAL devMode)
{
    static uint8_t image[kMaxPrintSettingsImageBytes];
    static PrintSettings candidate;
    candidate = g_printSettings;
    candidate.devNamesSize = candidate.devModeSize = 0;
    bool taken = true;
    const auto take = [&taken](HGLOBAL block, uint8_t* out, uint32_t room, uint32_t* size) {
        if (!block) return;
        const SIZE_T bytes = GlobalSize(block);
        const void* memory = GlobalLock(block);
        if (memory && bytes <= room) {
            memcpy(out, memory, bytes);
            *size = static_cast<uint32_t>(bytes);
        } else {
            taken = false;
        }
        if (memory) GlobalUnlock(block);
    };
    take(devNames, candidate.devNames, kMaxDevNamesBytes, &candidate.devNamesSize);
    take(devMode, candidate.devMode, kMaxDevModeBytes, &candidate.devModeSize);
    if (devNames) GlobalFree(devNames);
    if (devMode) GlobalFree(devMode);
    // What the file could not load again is not kept.
    const size_t size = taken ? BuildPrintSettingsImage(candidate, image, sizeof image) : 0;
    if (size > 0 && ParsePrintSettings(image, size, &candidate) == PrintSettingsOutcome::Loaded) {
        g_printSettings.devNamesSize = candidate.devNamesSize;
        g_printSettings.devModeSize = candidate.devModeSize;
        memcpy(g_printSettings.devNames, candidate.devNames, candidate.devNamesSize);
        memcpy(g_printSettings.devMode, candidate.devMode, candidate.devModeSize);
    }
}

void FreeGlobal(HGLOBAL block)
{
    if (block) GlobalFree(block);
}

// The paper of the printer the blocks name, in hundredths of millimetres,
// for a page setup that does not know its paper yet: Wine's dialog divides
// by the paper size it is given when the driver lists no paper of its own.
POINT PrinterPaperSize(HGLOBAL devNames, HGLOBAL devMode)
{
    POINT size = {0, 0};
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames));
    const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(devMode));
    const size_t namesBytes = GlobalSize(devNames);
    if (names && mode && names->wDriverOffset < namesBytes && names->wDeviceOffset < namesBytes) {
        const char* base = reinterpret_cast<const char*>(names);
        if (HDC printer = CreateICA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode)) {
            const int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
            if (dpiX > 0 && dpiY > 0) {
                size.x = MulDiv(GetDeviceCaps(printer, PHYSICALWIDTH), 2540, dpiX);
                size.y = MulDiv(GetDeviceCaps(printer, PHYSICALHEIGHT), 2540, dpiY);
            }
            DeleteDC(printer);
        }
    }
    if (mode) GlobalUnlock(devMode);
    if (names) GlobalUnlock(devNames);
    return size;
}

// Without a stored printer the page setup starts on the system's default
// one: Wine's page-setup dialog reads the printer's DEVMODE without
// looking whether it was given one. False when there is no printer.
bool TakeDefaultPrinter(PAGESETUPDLGA* dialog)
{
    if (dialog->hDevMode && dialog->hDevNames) return true;
    FreeGlobal(dialog->hDevMode);
    FreeGlobal(dialog->hDevNames);
    dialog->hDevMode = dialog->hDevNames = nullptr;
    PRINTDLGA query = {};
    query.lStructSize = sizeof query;
    query.hwndOwner = MainWindow();
    query.Flags = PD_RETURNDEFAULT;
    if (s_printDialog(&query) && query.hDevMode && query.hDevNames) {
        dialog->hDevMode = query.hDevMode;
        dialog->hDevNames = query.hDevNames;
        return true;
    }
    FreeGlobal(query.hDevMode);
    FreeGlobal(query.hDevNames);
    return false;
}

// --- Printing ------------------------------------------------------------------

std::wstring DocumentName()
{
    wchar_t menuText[160] = {};
    HMENU menu = MainWindow() ? GetMenu(MainWindow()) : nullptr;
    if (menu) GetMenuStringW(menu, ID_PATTERN_FIRST + g_settings.currentPattern, menuText, 160, MF_BYCOMMAND);
    ChartSlot slots[kMaxChartsPerPattern] = {};
    const int count = CurrentChartCount();
    for (int slot = 0; slot < count; ++slot) slots[slot] = CurrentSlot(slot);
    char name[kPrintDocumentNameBytes];
    BuildPrintDocumentName(Cp932FromWide(menuText).c_str(), slots, count, g_uiWords, name);
    return WideFromCp932(name);
}

// Starts the document and prints one page per copy; a failed step aborts
// the job and says so.
void PrintPages(HDC printer, HENHMETAFILE picture, int copies)
{
    const PrintRect printable =
        PrintableRect(GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES), g_printSettings);
    const RECT target = {printable.left, printable.top, printable.right, printable.bottom};
    const std::wstring name = DocumentName();
    TellJobStep(PrintJobStep::Named, name.c_str());
    DOCINFOW document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = name.c_str();
    if (StartDocW(printer, &document) <= 0) {
        Tell(kTextPrintStartFailed);
        return;
    }
    for (int copy = 1; copy <= copies; ++copy) {
        const bool printed = StartPage(printer) > 0 && (DrawMetafileFitted(printer, target, picture), EndPage(printer) > 0);
        if (!printed) {
            AbortDoc(printer);
            TellJobStep(PrintJobStep::Aborted, name.c_str());
            char text[200];
            snprintf(text, sizeof text, kTextPrintPageFailed, copy);
            Tell(text);
            return;
        }
        TellJobStep(PrintJobStep::PagePrinted, name.c_str());
    }
    if (EndDoc(printer) <= 0) {
        Tell(kTextPrintEndFailed);
        return;
    }
    TellJobStep(PrintJobStep::Ended, name.c_str());
}

void RunPrintDialogAndPrint(HENHMETAFILE picture)
{
    PRINTDLGA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = MainWindow();
    dialog.hDevMode = GlobalCopyOf(g_printSettings.devMode, g_printSettings.devModeSize);
    dialog.hDevNames = GlobalCopyOf(g_printSettings.devNames, g_printSettings.devNamesSize);
    dialog.Flags = PD_RETURNDC | PD_NOSELECTION;
    dialog.nFromPage = dialog.nToPage = dialog.nMinPage = dialog.nMaxPage = 1;
    dialog.nCopies = 1;
    const BOOL accepted = s_printDialog(&dialog);
    const DWORD failure = accepted ? 0 : CommDlgExtendedError();
    // The print dialog's printer is for this job only; the page setup keeps its own.
    FreeGlobal(dialog.hDevMode);
    FreeGlobal(dialog.hDevNames);
    if (!accepted) {
        if (failure) TellWithCode(kTextPrintDialogFailed, failure);
        if (dialog.hDC) DeleteDC(dialog.hDC);
        return;
    }
    if (!dialog.hDC) {
        TellWithCode(kTextPrintDialogFailed, 0);
        return;
    }
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (MainWindow()) {
        InvalidateRect(MainWindow(), nullptr, FALSE);
        UpdateWindow(MainWindow());
    }
    PrintPages(dialog.hDC, picture, dialog.nCopies > 0 ? dialog.nCopies : 1);
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
    DeleteDC(dialog.hDC);
}

// The main window is disabled while a dialog runs on the picture and
// enabled again afterwards, whatever happened.
template <typename Step>
void WithPictureAndDisabledWindow(Step step)
{
    if (MainWindow()) EnableWindow(MainWindow(), FALSE);
    HENHMETAFILE picture = RenderScreenToMetafile();
    if (picture) {
        step(picture);
        DeleteEnhMetaFile(picture);
    } else {
        Tell(kTextPictureFailed);
    }
    if (MainWindow()) EnableWindow(MainWindow(), TRUE);
}

}  // namespace

HENHMETAFILE RenderScreenToMetafile()
{
    HDC screen = GetDC(nullptr);
    // The picture's frame is the charts' area: lines that reach far beyond
    // their clipped panes would otherwise widen it and shrink the charts.
    RECT frame = {};
    const bool framed = PictureFrame(screen, &frame);
    HDC dc = CreateEnhMetaFileW(screen, nullptr, framed ? &frame : nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    if (!dc) return nullptr;
    OwnedPen pen(PS_SOLID, 1, PaletteColor(0));
    g_renderingToMetafile = true;
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    for (int slot = 0; slot < CurrentChartCount(); ++slot) DrawSlotPicture(dc, slot, pen.pen);
    g_renderingToMetafile = false;
    return CloseEnhMetaFile(dc);
}

void CopyChartToClipboard()
{
    HENHMETAFILE picture = RenderScreenToMetafile();
    if (!picture) {
        Tell(kTextPictureFailed);
        return;
    }
    bool placed = false;
    if (OpenClipboard(MainWindow())) {
        // The clipboard owns the picture once it took it.
        placed = EmptyClipboard() && SetClipboardData(CF_ENHMETAFILE, picture);
        CloseClipboard();
    }
    if (!placed) {
        DeleteEnhMetaFile(picture);
        Tell(kTextChartClipboardFailed);
    }
}

UINT_PTR CALLBACK PagePaintHook(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PSD_GREEKTEXTRECT || !lParam) return 0;
    DrawMetafileFitted(reinterpret_cast<HDC>(wParam), *reinterpret_cast<const RECT*>(lParam), s_printMetafile);
    return 1;
}

void OpenPageSetup()
{
    WithPictureAndDisabledWindow([](HENHMETAFILE picture) {
        PAGESETUPDLGA dialog = {};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = MainWindow();
        dialog.hDevMode = GlobalCopyOf(g_printSettings.devMode, g_printSettings.devModeSize);
        dialog.hDevNames = GlobalCopyOf(g_printSettings.devNames, g_printSettings.devNamesSize);
        dialog.Flags = kPageSetupDefaultFlags;
        dialog.ptPaperSize = {g_printSettings.paperWidth, g_printSettings.paperHeight};
        const PrintMargins& m = g_printSettings.margins;
        dialog.rtMargin = {m.left, m.top, m.right, m.bottom};
        dialog.lpfnPagePaintHook = PagePaintHook;
        if (!TakeDefaultPrinter(&dialog)) {
            TellWithCode(kTextPageSetupFailed, CommDlgExtendedError());
            return;
        }
        if (dialog.ptPaperSize.x <= 0 || dialog.ptPaperSize.y <= 0)
            dialog.ptPaperSize = PrinterPaperSize(dialog.hDevNames, dialog.hDevMode);
        if (dialog.ptPaperSize.x <= 0 || dialog.ptPaperSize.y <= 0) {
            FreeGlobal(dialog.hDevMode);
            FreeGlobal(dialog.hDevNames);
            TellWithCode(kTextPageSetupFailed, 0);
            return;
        }
        s_printMetafile = picture;
        const BOOL accepted = s_pageSetupDialog(&dialog);
        s_printMetafile = nullptr;
        if (!accepted) {
            FreeGlobal(dialog.hDevMode);
            FreeGlobal(dialog.hDevNames);
            if (const DWORD failure = CommDlgExtendedError()) TellWithCode(kTextPageSetupFailed, failure);
            return;
        }
        g_printSettings.paperWidth = dialog.ptPaperSize.x;
        g_printSettings.paperHeight = dialog.ptPaperSize.y;
        g_printSettings.minimumMargins = {dialog.rtMinMargin.left, dialog.rtMinMargin.top, dialog.rtMinMargin.right,
                                          dialog.rtMinMargin.bottom};
        g_printSettings.margins = {dialog.rtMargin.left, dialog.rtMargin.top, dialog.rtMargin.right,
                                   dialog.rtMargin.bottom};
        TakeBackPrinterBlocks(dialog.hDevNames, dialog.hDevMode);
    });
}

void PrintChart()
{
    WithPictureAndDisabledWindow([](HENHMETAFILE picture) { RunPrintDialogAndPrint(picture); });
}

void SetPrintDialogRunners(PrintDialogRunner print, PageSetupRunner pageSetup)
{
    s_printDialog = print ? print : PrintDlgA;
    s_pageSetupDialog = pageSetup ? pageSetup : PageSetupDlgA;
}

void SetPrintJobObserver(PrintJobObserver observer) { s_printJobObserver = observer; }
