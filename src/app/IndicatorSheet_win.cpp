/*
 * Runs the indicator-parameter sheet on a heap copy of the settings that the page procedure
 * reaches through s_run. Each page builds its controls from kParameterPages when it is
 * initialised, loads them from the copy when activated and stores them back when deactivated. OK
 * sends the active page its deactivation before the apply notice, so the copy is complete by then.
 * After the sheet closes, an accepted copy replaces the live settings, and changed periods lead to
 * new indicators, charts and menus.
 */
#include "app/IndicatorSheet_win.h"

#include "../../resources/ResourceIds.h"
#include "app/DialogChecks.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameView.h"
#include "app/FrameWindows_win.h"
#include "app/IndicatorSheetPages.h"
#include "app/IndicatorSheetPagesTexts.h"
#include "app/PatternCommands.h"
#include "app/Recalculation.h"
#include "app/SmallDialogs_win.h"
#include "chart/PaletteDialog_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/SettingsImage.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstring>

namespace {

constexpr int kFocusMargin = 3;
constexpr int kClassChars = 64;

// The sheet's run: the dialog copy of the settings (whose palette the
// colour cells edit), the snapshot of its three parameter records that
// Cancel restores, and whether OK ended it.
struct SheetRun {
    PaletteDialogState copy;
    IndicatorParams snapshot[kChartPeriods];
    bool accepted;
};
// Set only while the sheet is open; the page procedure and its helpers dereference it without a
// test.
SheetRun* s_run = nullptr;

// Per page: whether its edits are checked on leaving them (from its first
// activation to its deactivation).
bool s_checking[kParameterSheetPages];

// --- Building a page -------------------------------------------------------------

struct PageBuilder {
    HWND page;
    HFONT font;
};

// Takes the rectangle in dialog units and converts it to pixels for the page's font. The font has
// to be sent explicitly, since a window made with CreateWindowExW does not inherit the dialog's.
HWND AddControl(const PageBuilder& builder, const wchar_t* className, const wchar_t* text, DWORD style, int id,
                RECT units)
{
    MapDialogRect(builder.page, &units);
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, units.left, units.top,
                                   units.right - units.left, units.bottom - units.top, builder.page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(builder.font), FALSE);
    return control;
}

HWND AddText(const PageBuilder& builder, const char* text, DWORD style, int id, RECT units)
{
    // A null text becomes an empty label. The converted string is a temporary that lives until the
    // call returns.
    return AddControl(builder, L"STATIC", WideFromCp932(text ? text : "").c_str(), style, id, units);
}

// One row of entries in the three period columns.
void AddRow(const PageBuilder& builder, int pageIndex, const ParameterPage& page, const ParameterPageRow& row,
            bool secondRow, int top)
{
    for (int period = 0; period < kChartPeriods; ++period) {
        const int left = 8 + 70 * period;
        for (int k = 0; k < row.count; ++k) {
            const int y = top + 15 * k;
            const char* label = secondRow ? kTextLabelM : page.labels[k];
            // Only the daily label gets an id of its own; the other columns use -1, so no id
            // occurs twice.
            AddText(builder, label, SS_RIGHT, period == 0 ? ParameterLabelId(pageIndex, k, secondRow) : -1,
                    {left, y + 2, left + 28, y + 11});
            // UDS_NOTHOUSANDS below keeps the text to plain digits: 5119 must not turn into a
            // number with a separator in a digits-only edit.
            HWND edit = AddControl(builder, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL,
                                   ParameterEditId(pageIndex, period, k, secondRow), {left + 30, y, left + 64, y + 12});
            // The up-down takes the right end of the edit's room as its place.
            HWND upDown = AddControl(builder, UPDOWN_CLASSW, L"",
                                     UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                     ParameterUpDownId(pageIndex, period, k, secondRow), {left + 54, y, left + 62, y + 12});
            // The buddy is set by hand because the up-down has no UDS_AUTOBUDDY style; the edit
            // must exist first.
            SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        }
    }
}

void AddColorCells(const PageBuilder& builder, const ParameterPage& page)
{
    wchar_t cellClass[kClassChars];
    // Nothing is added, not even the group box, when the page has no colours or the cell class is
    // not available.
    if (page.colorCells[0] < 0 || !ColorCellClass(cellClass, kClassChars)) return;
    AddControl(builder, L"BUTTON", WideFromCp932(kTextBoxColors).c_str(), BS_GROUPBOX, -1, {220, 16, 294, 120});
    // The bound on c matters for a full list, which has no -1. A sixth cell ends at 28 + 75 + 11 =
    // 114, inside the box that ends at 120.
    for (int c = 0; c < kMaxPageColorCells && page.colorCells[c] >= 0; ++c) {
        const int y = 28 + 15 * c;
        wchar_t entry[8];
        swprintf(entry, 8, L"%d", page.colorCells[c]);
        // The cell receives its palette entry as window text, such as "19".
        AddControl(builder, cellClass, entry, WS_TABSTOP | WS_BORDER, 900 + c, {226, y, 252, y + 11});
        if (page.colorLabels[c]) AddText(builder, page.colorLabels[c], SS_LEFT, -1, {254, y + 1, 294, y + 10});
    }
}

void BuildPage(HWND pageWindow, int pageIndex)
{
    const PageBuilder builder = {pageWindow, reinterpret_cast<HFONT>(SendMessageW(pageWindow, WM_GETFONT, 0, 0))};
    const ParameterPage& page = kParameterPages[pageIndex];
    AddText(builder, page.caption, SS_LEFT, -1, {8, 4, 292, 13});
    const char* boxes[kChartPeriods] = {kTextBoxDaily, kTextBoxWeekly, kTextBoxMonthly};
    // Both rows count towards the box height: the deviation page has 3 + 3 lines, so its boxes end
    // at 120 and its note starts at 126.
    const int rows = page.row.count + page.secondRow.count;
    for (int period = 0; period < kChartPeriods; ++period) {
        const int left = 4 + 70 * period;
        AddControl(builder, L"BUTTON", WideFromCp932(boxes[period]).c_str(), BS_GROUPBOX, -1,
                   {left, 16, left + 68, 30 + 15 * rows});
    }
    AddRow(builder, pageIndex, page, page.row, false, 28);
    if (page.secondRow.count) AddRow(builder, pageIndex, page, page.secondRow, true, 28 + 15 * page.row.count);
    if (page.kind == ParameterPageKind::Deviation)
        AddText(builder, kTextDeviationNote, SS_LEFT, -1, {8, 36 + 15 * rows, 292, 64 + 15 * rows});
    AddColorCells(builder, page);
}

// --- The page's values ------------------------------------------------------------

IndicatorParams* Records() { return s_run->copy.working.indicatorParams; }

// Visits the first row and then the second, each period by period. Showing, storing and range
// lookup share this walk, so they agree on which entry an id stands for.
template <typename Visit>
void ForEachEdit(int pageIndex, Visit visit)
{
    const ParameterPage& page = kParameterPages[pageIndex];
    for (const bool second : {false, true}) {
        const ParameterPageRow& row = second ? page.secondRow : page.row;
        for (int period = 0; period < kChartPeriods; ++period)
            for (int k = 0; k < row.count; ++k) visit(row, period, k, second);
    }
}

void ShowPageValues(HWND pageWindow, int pageIndex)
{
    ForEachEdit(pageIndex, [&](const ParameterPageRow& row, int period, int k, bool second) {
        const int32_t value = Records()[period].entries[row.firstEntry + k];
        SetUpDown(pageWindow, ParameterUpDownId(pageIndex, period, k, second), row.min, row.max, value);
        // Written after the up-down, so the text left in the edit is the record's own number.
        SetEditNumber(pageWindow, ParameterEditId(pageIndex, period, k, second), value);
    });
}

void StorePageValues(HWND pageWindow, int pageIndex)
{
    ForEachEdit(pageIndex, [&](const ParameterPageRow& row, int period, int k, bool second) {
        const int32_t value = ReadEditNumber(pageWindow, ParameterEditId(pageIndex, period, k, second), row.min, row.max);
        // The cast loses nothing within the table's ranges, whose largest maximum is 5119.
        Records()[period].entries[row.firstEntry + k] = static_cast<uint16_t>(value);
    });
}

// The range of an edit of the page, when the id is one.
bool RangeOfEdit(int pageIndex, int id, int32_t* min, int32_t* max)
{
    bool found = false;
    ForEachEdit(pageIndex, [&](const ParameterPageRow& row, int period, int k, bool second) {
        if (ParameterEditId(pageIndex, period, k, second) != id) return;
        *min = row.min;
        *max = row.max;
        found = true;
    });
    return found;
}

void ShowCellFocus(HWND pageWindow, HWND cell, bool gained)
{
    if (gained) {
        DrawControlFocusRect(pageWindow, cell);
        return;
    }
    // A focus rectangle is drawn by XOR, so drawing it again would remove it only if it were still
    // intact. Repainting the area with the child windows in it clears it in either case.
    RECT frame;
    GetWindowRect(cell, &frame);
    MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&frame), 2);
    InflateRect(&frame, kFocusMargin, kFocusMargin);
    RedrawWindow(pageWindow, &frame, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The return value only says that the notice was handled; the answer to the sheet goes through
// DWLP_MSGRESULT.
BOOL OnPageNotify(HWND pageWindow, int pageIndex, const NMHDR& header)
{
    switch (header.code) {
    case PSN_SETACTIVE:
        ShowPageValues(pageWindow, pageIndex);
        s_checking[pageIndex] = true;
        SetWindowLongPtrW(pageWindow, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        StorePageValues(pageWindow, pageIndex);
        s_checking[pageIndex] = false;
        // FALSE lets the page lose its activation.
        SetWindowLongPtrW(pageWindow, DWLP_MSGRESULT, FALSE);
        return TRUE;
    // Arrives at each page created so far; repeating the copy from the same snapshot changes
    // nothing.
    case PSN_RESET:
        memcpy(Records(), s_run->snapshot, sizeof s_run->snapshot);
        return TRUE;
    case PSN_APPLY:
        s_run->accepted = true;
        SetWindowLongPtrW(pageWindow, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK ParameterPageProc(HWND pageWindow, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reads 0 for messages that come before WM_INITDIALOG, which therefore takes the index from
    // its lParam instead.
    const int pageIndex = static_cast<int>(GetWindowLongPtrW(pageWindow, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        const int index = static_cast<int>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        SetWindowLongPtrW(pageWindow, DWLP_USER, index);
        // The sheet reopens on the page most recently opened for the first time.
        s_run->copy.working.parameterSheetPage = index;
        s_checking[index] = false;
        // Comes before BuildPage, so the palette copy is in place when the cells are created.
        // WM_DESTROY takes it away again before the run is deleted.
        SetColorCellOwner(pageWindow, &s_run->copy);
        BuildPage(pageWindow, index);
        return TRUE;
    }
    case WM_NOTIFY:
        return OnPageNotify(pageWindow, pageIndex, *reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND: {
        int32_t min = 0, max = 0;
        // Focus changes outside the active time are ignored, because the edits may not hold the
        // record's values yet.
        if (HIWORD(wParam) != EN_KILLFOCUS || !s_checking[pageIndex] || !RangeOfEdit(pageIndex, LOWORD(wParam), &min, &max))
            return FALSE;
        SetEditNumber(pageWindow, LOWORD(wParam), ReadEditNumber(pageWindow, LOWORD(wParam), min, max));
        return TRUE;
    }
    case kColorCellFocusNotice:
        ShowCellFocus(pageWindow, reinterpret_cast<HWND>(wParam), lParam != 0);
        return TRUE;
    case WM_DESTROY:
        SetColorCellOwner(pageWindow, nullptr);
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

// The window rectangle is in screen coordinates and is mapped to the page before drawing. A null
// device context just leaves the rectangle out.
void DrawControlFocusRect(HWND page, HWND control)
{
    RECT frame;
    GetWindowRect(control, &frame);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&frame), 2);
    InflateRect(&frame, kFocusMargin, kFocusMargin);
    if (HDC dc = GetDC(page)) {
        DrawFocusRect(dc, &frame);
        ReleaseDC(page, dc);
    }
}

void RunIndicatorParameterSheet()
{
    SheetRun* run = new SheetRun();
    run->copy.working = g_settings;
    memcpy(run->snapshot, run->copy.working.indicatorParams, sizeof run->snapshot);
    run->accepted = false;
    // Must precede PropertySheetW, which creates pages and sends them messages before it returns.
    s_run = run;

    HINSTANCE instance = GetModuleHandleW(nullptr);
    PROPSHEETPAGEW pages[kParameterSheetPages] = {};
    for (int i = 0; i < kParameterSheetPages; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = instance;
        pages[i].pszTemplate = MAKEINTRESOURCEW(IDD_PARAMETER_PAGE);
        pages[i].pszTitle = MAKEINTRESOURCEW(IDS_PARAMETER_TAB_FIRST + i);
        pages[i].pfnDlgProc = ParameterPageProc;
        // Comes back to the page in WM_INITDIALOG as its index into kParameterPages.
        pages[i].lParam = i;
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    // Without an Apply button, the apply notice can come only from closing the sheet with OK.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = g_frameWindows.frame;
    header.hInstance = instance;
    header.pszCaption = MAKEINTRESOURCEW(IDS_PARAMETER_SHEET_CAPTION);
    header.nPages = kParameterSheetPages;
    header.nStartPage = static_cast<UINT>(ParameterSheetStartPage(g_settings.parameterSheetPage));
    header.ppsp = pages;
    // Modal: returns once the sheet is closed.
    PropertySheetW(&header);
    s_run = nullptr;

    // Copies the whole image, so palette colours and the page to reopen are kept along with the
    // periods. After Cancel all of it is dropped with the run.
    if (run->accepted) g_settings = run->copy.working;
    // Compares with the values from before the sheet opened. A change of colours alone does not
    // enter here. The settings are already assigned, and the indicators are recomputed before the
    // charts are redrawn.
    if (run->accepted && IndicatorPeriodsDiffer(run->snapshot, g_settings.indicatorParams)) {
        g_settings.recalculationNeeded = 1;
        g_settings.scenarioStale = 1;
        RecomputeAllChartIndicators();
        RedrawAllCharts();
        RebuildGroupMenus();
    }
    delete run;
    // Reached after Cancel too, and needs nothing from the deleted run.
    AskAndRecalculateAll();
}
