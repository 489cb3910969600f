// Stock sheets with real input: Ctrl+N in the main window, sorting by a
// header click and by Ctrl+click, Shift and drag selection, a column border
// dragged past both bounds, "7203" typed with Enter, Ctrl+C in one sheet and
// Ctrl+V in another, Save As through its dialog (25,708 bytes, dropped on
// the main window and reopened the same), and the exit with three changed
// sheets where Cancel on the second leaves two open. Screenshots show the
// coloured values, the inverted selected rows and a widened column.
#include "GuiSupport_win.h"

#include "analysis/OperandValues.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockSheetWindow_win.h"
#include "platform/Cp932_win.h"
#include "stockdb/StockTable.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes stock sheets through sorting, selecting, resizing, searching, copying, saving and exit,
// and checks most steps against the StockSheet behind the window. The helpers compute click
// positions from the sheet's current row height and column widths, so they stay right after a
// resize. The steps build on each other: the sorted rows and the widened column are what is saved
// and reopened, and the later sheets serve the exit questions. Wherever a box or dialog holds up
// the main thread, a helper thread started beforehand answers it and is joined before its results
// are checked. A second entry point only times repaints.
constexpr wchar_t kSaveTitle[] = L"\u4FDD\u5B58\u3059\u308B\u9298\u67C4\u30B7\u30FC\u30C8\u30D5\u30A1\u30A4\u30EB\u3092\u6307\u5B9A"
                                 L"\u3057\u3066\u304F\u3060\u3055\u3044\u3002";   // string 1118
constexpr int kPriceColumn = 2;
constexpr int kChangeColumn = 5;

std::vector<HWND> Sheets()
{
    HWND windows[32];
    const int count = ListSheetWindows(windows, 32);
    return std::vector<HWND>(windows, windows + count);
}

// The sheet that is not among the ones before.
HWND NewSheetSince(const std::vector<HWND>& before)
{
    // Yields null as long as the new window has not appeared, which lets callers poll it.
    for (HWND window : Sheets())
        if (std::find(before.begin(), before.end(), window) == before.end()) return window;
    return nullptr;
}

// The header takes one row height plus 2 pixels. At a row height of 20, shown row 1 has its middle
// at 22 + 20 + 10 = 52. The row is counted from the top of the view, not from the start of the
// sheet.
int RowY(const StockSheet& sheet, int shownRow) { return sheet.rowHeight + 2 + shownRow * sheet.rowHeight + sheet.rowHeight / 2; }

// Columns from 2 on are shifted by 2 pixels. With widths 50, 80 and 64, column 2 has its middle at
// 2 + 130 + 32 = 164.
int ColumnMiddle(const StockSheet& sheet, int column)
{
    int x = column >= 2 ? 2 : 0;
    for (int c = 0; c < column; ++c) x += sheet.columnWidths[c];
    return x + sheet.columnWidths[column] / 2;
}

// The sum includes the column itself: with widths 50, 80 and 64, column 2 gives 196. That is one
// pixel past the column, so the border drag subtracts 1.
int ColumnRight(const StockSheet& sheet, int column)
{
    int x = column >= 2 ? 2 : 0;
    for (int c = 0; c <= column; ++c) x += sheet.columnWidths[c];
    return x;
}

// Row numbers come out ascending whatever the order of the clicks, so the checks can compare them
// with fixed lists.
std::vector<int> SelectedRows(const StockSheet& sheet)
{
    std::vector<int> rows;
    for (int row = 0; row < sheet.rowCount; ++row)
        if (sheet.selected[row]) rows.push_back(row);
    return rows;
}

// Compares neighbouring rows strictly, so equal prices pass in both directions, as does a sheet
// with fewer than two rows.
bool SortedByPrice(const StockSheet& sheet, bool ascending)
{
    for (int row = 1; row < sheet.rowCount; ++row) {
        const double before = GetSheetCellValue(sheet, kPriceColumn, row - 1), after = GetSheetCellValue(sheet, kPriceColumn, row);
        if (ascending ? before > after : before < after) return false;
    }
    return true;
}

// A dialog of this thread with the class of boxes and dialogs, shown.
HWND FindDialogOf(DWORD thread, const wchar_t* title)
{
    // The callback is a lambda without captures, so the title sought and the window found travel
    // through its LPARAM in this struct.
    struct Search {
        const wchar_t* title;
        HWND found;
    } search = {title, nullptr};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM context) -> BOOL {
            Search* s = reinterpret_cast<Search*>(context);
            wchar_t className[32] = {}, text[256] = {};
            GetClassNameW(window, className, 32);
            GetWindowTextW(window, text, 256);
            // A null title accepts whichever visible dialog comes first, which is how AnswerBoxes
            // finds boxes without knowing their captions.
            if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window) && (!s->title || wcscmp(text, s->title) == 0)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A hand at the boxes: answers the next ones in turn with the given
// buttons and keeps their texts.
struct BoxHand {
    // One button id for each expected box, in the order the boxes appear.
    std::vector<int> buttons;
    // Stays shorter than buttons if a box fails to appear; callers detect that by its size. Read
    // it only after joining the thread.
    std::vector<std::wstring> texts;
    std::atomic<bool> done{false};
};

void AnswerBoxes(BoxHand* hand, DWORD thread)
{
    for (int button : hand->buttons) {
        HWND box = nullptr;
        // A box that does not come ends the loop, but done is still set below, so the main thread
        // does not wait for it in vain.
        if (!HandWaitUntil([&] { return (box = FindDialogOf(thread, nullptr)) != nullptr; })) break;
        // The box can be visible before its text can be read, so the text is awaited separately.
        HandWaitUntil([&] { return !TextOfMessageBox(box).empty(); });
        hand->texts.push_back(TextOfMessageBox(box));
        // Posted rather than sent, so this thread does not get stuck in the program's handling of
        // the click, which may go on to open the next box.
        PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        // Without this wait the next round could find the same box again and use up a button on
        // it.
        HandWaitGone(box);
    }
    hand->done = true;
}

// The file name typed into the save dialog, then its OK button.
void AnswerSaveDialog(std::wstring path, DWORD thread, std::atomic<bool>* found)
{
    HWND dialog = nullptr;
    // Searches by title, so another dialog of the thread is not mistaken for the save dialog.
    HandWaitUntil([&] { return (dialog = FindDialogOf(thread, kSaveTitle)) != nullptr; });
    *found = dialog != nullptr;
    if (!dialog) return;
    HandWaitUntil([&] { return IsWindowVisible(dialog) != 0; });
    HWND name = GetDlgItem(dialog, 1148);   // the explorer form's name combo
    HWND edit = name ? FindWindowExW(name, nullptr, L"Edit", nullptr) : nullptr;
    // Without an edit field inside the combo, the combo itself receives the text, and without a
    // combo the plain control 1152 does.
    if (!edit) edit = name ? name : GetDlgItem(dialog, 1152);
    // Sent, so the name is in place before OK is handled; the OK is posted, so this thread need
    // not wait for the save.
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

// Values with a sign in every row so that the colours show.
void ColourTheValues()
{
    for (int i = 0; i < g_stockTable->count; ++i) {
        double* values = g_stockTable->records[i].operandValues[kOperandToday];
        // The remainder by three gives -1.25, 0 and 1.25 in turn, and the deviation takes the
        // opposite sign. MACD alternates instead: -10 for stock 0, 11 for stock 1.
        values[kItemCloseChange] = (i % 3 - 1) * 1.25;
        values[kItemDeviation] = (1 - i % 3) * 2.5;
        values[kItemMacd] = (i % 2 ? 1 : -1) * (10.0 + i);
        // Stocks without a close get distinct prices, such as 500 for stock 4, so the price sort
        // has something to order.
        if (values[kItemClose] <= 0) values[kItemClose] = 100.0 * (i + 1);
    }
}

HWND OpenSheetWithCtrlN(HWND front, const char* what)
{
    // The list must be taken before the key is pressed, or the new sheet would count as an old
    // one.
    const std::vector<HWND> before = Sheets();
    BringToFront(front);
    PressChord(VK_CONTROL, 'N');
    HWND sheet = nullptr;
    RunProgramUntil([&] { return (sheet = NewSheetSince(before)) != nullptr; });
    Check(sheet != nullptr, what);
    return sheet;
}

void PlaceSheet(HWND sheet, int x, int y)
{
    SetWindowPos(sheet, HWND_TOP, x, y, 1100, 560, SWP_SHOWWINDOW);
    BringToFront(sheet);
}

}  // namespace

int RunSheet(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    const DWORD thread = GetCurrentThreadId();
    ColourTheValues();

    // Ctrl+N in the main window: a sheet of every stock.
    HWND first = OpenSheetWithCtrlN(frame, "Ctrl+N in the main window opens a sheet");
    if (!first) return Finish();
    PlaceSheet(first, 40, 60);
    // A reference to the live state, so later checks see each change without fetching it again. It
    // is not used after the window closes, which is why the codes are copied into savedCodes
    // before that.
    StockSheet& sheet = *SheetOf(first);
    Note("first sheet: %d rows, row height %d", sheet.rowCount, sheet.rowHeight);
    Check(sheet.rowCount == g_stockTable->count, "it lists every stock");

    // Sorting by the header: a click ascending, Ctrl+click descending.
    ClickAt(ClientPoint(first, ColumnMiddle(sheet, kPriceColumn), sheet.rowHeight / 2));
    Check(SortedByPrice(sheet, true) && sheet.modified == 1, "a click on the price header sorts ascending");
    ClickWithKey(VK_CONTROL, ClientPoint(first, ColumnMiddle(sheet, kPriceColumn), sheet.rowHeight / 2));
    Check(SortedByPrice(sheet, false), "Ctrl+click sorts descending");

    // A click, then Shift+click; then a drag over rows.
    ClickAt(ClientPoint(first, 10, RowY(sheet, 1)));
    ClickWithKey(VK_SHIFT, ClientPoint(first, 10, RowY(sheet, 4)));
    Check(SelectedRows(sheet) == std::vector<int>({1, 2, 3, 4}), "Shift+click selects rows 1 to 4");
    const POINT from = ClientPoint(first, 10, RowY(sheet, 6)), to = ClientPoint(first, 10, RowY(sheet, 9));
    // Mouse messages carry client coordinates, so the screen points are converted back.
    POINT fromClient = from, toClient = to;
    ScreenToClient(first, &fromClient);
    ScreenToClient(first, &toClient);
    // This drag is posted as messages instead of moving the pointer; the queue keeps press, move
    // and release in order.
    PostMessageW(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromClient.x, fromClient.y));
    PostMessageW(first, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toClient.x, toClient.y));
    PostMessageW(first, WM_LBUTTONUP, 0, MAKELPARAM(toClient.x, toClient.y));
    RunProgramUntilIdle();
    Check(SelectedRows(sheet) == std::vector<int>({6, 7, 8, 9}), "a drag selects rows 6 to 9");
    ClickWithKey(VK_CONTROL, ClientPoint(first, 10, RowY(sheet, 2)));
    Check(SelectedRows(sheet) == std::vector<int>({2, 6, 7, 8, 9}), "Ctrl+click adds row 2");

    // The price column's border dragged past both bounds, then to 160.
    const int border = ColumnRight(sheet, kPriceColumn) - 1;
    const int y = sheet.rowHeight / 2;
    // Presses one pixel inside the column's right edge. The button stays down through the next
    // three moves, so they form a single drag, and running to idle after each extreme lets the
    // width be read there.
    PostMessageW(first, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, y));
    PostMessageW(first, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 900, y));
    RunProgramUntilIdle();
    const int widest = sheet.columnWidths[kPriceColumn];
    PostMessageW(first, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border - 900, y));
    RunProgramUntilIdle();
    const int narrowest = sheet.columnWidths[kPriceColumn];
    // The width follows the distance from the starting point: the column starts 64 wide, so a move
    // of 160 - 64 = 96 pixels brings it to 160.
    PostMessageW(first, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 160 - 64, y));
    PostMessageW(first, WM_LBUTTONUP, 0, MAKELPARAM(border + 160 - 64, y));
    RunProgramUntilIdle();
    Note("border drag: widest %d, narrowest %d, then %d", widest, narrowest, sheet.columnWidths[kPriceColumn]);
    Check(widest == 256 && narrowest == 10, "the width stops at 256 and at 10");
    Check(sheet.columnWidths[kPriceColumn] == 160, "and is left at 160");
    ShotAfterRedraw(out, "01-colours-selection-widened.bmp", first);

    // "7203" and Enter: its row is selected (the stock is added first when
    // the sheet lacks it); a code no row holds is reported.
    PackedStockCode toyota = TextToStockCode("7203");
    if (FindSheetRowByCode(sheet, toyota) < 0) AddStockToSheet(first, toyota, false);
    // Looked up again because the stock may only just have been added.
    const int toyotaRow = FindSheetRowByCode(sheet, toyota);
    BringToFront(first);
    TypeText("7203");
    HWND edit = GetDlgItem(first, 700);
    Check(edit && IsWindowVisible(edit), "typing opens the in-cell box");
    PressKey(VK_RETURN);
    Check(SelectedRows(sheet) == std::vector<int>({toyotaRow}), "7203 and Enter select its row alone");
    const int shownRows = (sheet.clientHeight - 3) / sheet.rowHeight;
    Note("7203 in row %d, rows %d to %d shown", toyotaRow, SheetTopRow(first), SheetTopRow(first) + shownRows - 1);
    Check(SheetTopRow(first) <= toyotaRow && toyotaRow < SheetTopRow(first) + shownRows, "and scroll it into view");
    BoxHand missing;
    missing.buttons = {IDOK};
    // Started before the code is typed, since the report box waits for an answer while the main
    // thread is inside it.
    std::thread missingHand(AnswerBoxes, &missing, thread);
    TypeText("9998");
    PressKey(VK_RETURN);
    RunProgramUntil([&] { return missing.done.load(); });
    missingHand.join();
    Note("not found: %s", missing.texts.empty() ? "(none)" : Utf8(missing.texts[0]).c_str());
    Check(!missing.texts.empty() && missing.texts[0].find(L"9998") != std::wstring::npos, "a code no row holds is reported");

    // Ctrl+C in the first sheet, Ctrl+V in a second one.
    BringToFront(first);
    ClickAt(ClientPoint(first, 10, RowY(sheet, 0)));
    ClickWithKey(VK_SHIFT, ClientPoint(first, 10, RowY(sheet, 2)));
    std::vector<PackedStockCode> copied;
    // Noted from the first sheet before the copy, so the pasted rows are compared with the source
    // and not with the clipboard.
    for (int row : SelectedRows(sheet)) copied.push_back(sheet.codes[row]);
    PressChord(VK_CONTROL, 'C');
    HWND second = OpenSheetWithCtrlN(first, "Ctrl+N in a sheet opens another");
    if (!second) return Finish();
    PlaceSheet(second, 120, 140);
    StockSheet& other = *SheetOf(second);
    const int before = other.rowCount;
    PressChord(VK_CONTROL, 'V');
    bool pasted = other.rowCount == before + 3 && copied.size() == 3;
    // Runs only if the row counts already agree, so it does not read past the pasted rows, and
    // stops at the first mismatch.
    for (size_t i = 0; pasted && i < copied.size(); ++i) pasted = other.codes[before + i] == copied[i];
    Check(pasted, "Ctrl+V appends the three copied rows");
    Check(SelectedRows(other) == std::vector<int>({before, before + 1, before + 2}) && SheetTopRow(second) > 0,
          "selected, the first of them scrolled to the top");
    ShotAfterRedraw(out, "02-pasted.bmp", second);

    // Save As through its dialog; the file, dropped on the main window, reopens the same.
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    // The name is typed without its extension: the dialog adds ".bst".
    const std::wstring typed = std::wstring(folder) + L"\\sheet-one";
    const std::wstring path = typed + L".bst";
    std::atomic<bool> dialogFound{false};
    BringToFront(first);
    std::thread saveHand(AnswerSaveDialog, typed, thread, &dialogFound);
    PressChord(VK_CONTROL, 'S');
    // The cleared modified flag is the sign that the save has gone through; the dialog closing
    // would not show that.
    RunProgramUntil([&] { return !sheet.modified; });
    saveHand.join();
    const std::vector<uint8_t> saved = FileBytes(Utf8(path));
    Note("saved %zu bytes", saved.size());
    Check(dialogFound && saved.size() == 25708 && sheet.modified == 0, "Save As writes 25,708 bytes to sheet-one.bst");
    const std::vector<PackedStockCode> savedCodes(sheet.codes, sheet.codes + sheet.rowCount);
    // Nobody is standing by to answer a box here, so this close depends on the save having cleared
    // the flag.
    SendMessageW(first, WM_CLOSE, 0, 0);
    RunProgramUntil([&] { return !IsWindow(first); });
    Check(!IsWindow(first), "the saved sheet closes without a question");
    // Taken after the first sheet has gone. Windows can reuse a handle, and a stale one in this
    // list could hide the reopened sheet.
    std::vector<HWND> open = Sheets();
    DropFile(frame, path);
    HWND reopened = NewSheetSince(open);
    Check(reopened != nullptr, "the file dropped on the main window opens");
    if (reopened) {
        const StockSheet& again = *SheetOf(reopened);
        // The size is compared first because std::equal reads as many codes from the sheet as were
        // saved.
        const bool same = again.rowCount == static_cast<int>(savedCodes.size()) &&
                          std::equal(savedCodes.begin(), savedCodes.end(), again.codes) && again.columnWidths[kPriceColumn] == 160;
        Check(same && again.modified == 0, "with the same rows and widths");
        wchar_t title[64] = {};
        GetWindowTextW(reopened, title, 64);
        Check(wcscmp(title, L"sheet-one.bst") == 0, "titled with the file's name");
        BringToFront(reopened);
        ShotAfterRedraw(out, "03-reopened.bmp", reopened);
    }

    // The exit with three changed sheets: No for the first, Cancel for the second.
    if (reopened) SheetOf(reopened)->modified = 1;
    // Setting the flag directly stands in for an edit and is enough to make the exit ask about the
    // sheet.
    SheetOf(second)->modified = 1;
    HWND third = OpenSheetWithCtrlN(frame, "a third sheet");
    if (third) SheetOf(third)->modified = 1;
    Check(Sheets().size() == 3, "three changed sheets are open");
    BoxHand exitHand;
    // No gives up the first sheet's changes and lets it close, Cancel on the next stops the exit,
    // so two of three remain.
    exitHand.buttons = {IDNO, IDCANCEL};
    std::thread exitThread(AnswerBoxes, &exitHand, thread);
    SendMessageW(frame, WM_CLOSE, 0, 0);
    // Twice the usual wait, as two boxes have to be answered in turn.
    RunProgramUntil([&] { return exitHand.done.load(); }, 2 * kStepWaitMs);
    exitThread.join();
    for (const std::wstring& text : exitHand.texts) Note("exit asked: %s", Utf8(text).c_str());
    Check(exitHand.texts.size() == 2, "two save questions were asked");
    Check(Sheets().size() == 2 && IsWindow(frame), "Cancel on the second leaves two sheets and the program running");
    ShotAfterRedraw(out, "04-exit-cancelled.bmp", frame);

    // With the flags cleared the second close asks nothing, which it must not do since no hand is
    // running now.
    for (HWND window : Sheets()) SheetOf(window)->modified = 0;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(Sheets().empty(), "the next close closes every sheet");
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    // Comes after the loop has returned, as the last step of the program's life before the result
    // is written.
    RunExitSequence();
    return Finish();
}

// Not a test: the milliseconds of a full repaint of a maximised sheet of
// 4,999 rows (velmora_gui_driver sheetpaint <data> <output> [paints]).
int RunSheetPaintBench(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    ColourTheValues();
    // The count is optional, 30 by default. Text that atoi reads as 0 is raised to 1, which keeps
    // the mean below from dividing by zero.
    const int paints = argc > 4 ? std::max(atoi(argv[4]), 1) : 30;
    HWND window = OpenSheetWindow(nullptr, false);
    Check(window != nullptr, "a sheet opens");
    if (!window) return Finish();
    // Stocks repeat once the table runs out: with 200 records, i = 200 adds record 0 again. The
    // row count ends the loop, not i.
    for (int i = 0; GetSheetRowCount(window) < kSheetMaxRows; ++i)
        AddStockToSheet(window, g_stockTable->records[i % g_stockTable->count].info.code, false);
    ShowWindow(window, SW_MAXIMIZE);
    SetForegroundWindow(window);
    // Gives maximising and the first paints a second to settle, so they stay out of the
    // measurement.
    RunProgramFor(1000);
    const StockSheet& sheet = *SheetOf(window);
    Note("rows %d, client %d x %d, row height %d", sheet.rowCount, sheet.clientWidth, sheet.clientHeight, sheet.rowHeight);
    Check(sheet.rowCount == kSheetMaxRows, "the sheet holds 4,999 rows");
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < paints; ++i) {
        InvalidateRect(window, nullptr, FALSE);
        // Paints at once and returns when done, so the clock covers the painting itself and not
        // time spent in the queue.
        UpdateWindow(window);
    }
    Note("full-repaint-ms %.2f (mean of %d)", SecondsSince(start) * 1000.0 / paints, paints);
    SaveScreenshot(std::string(argv[3]) + "\\sheet-paint.bmp");
    // Filling the sheet may have marked it as changed; clearing the flag keeps the close from
    // asking a question that nobody would answer.
    SheetOf(window)->modified = 0;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunMessageLoop();
    RunExitSequence();
    return Finish();
}
