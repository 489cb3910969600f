// Result sheets with real input: a fixture sheet of 60 trades dropped on
// the main window, a header click and a Ctrl+click sorting by profit, a
// click, Shift+click and Ctrl+click selection, Ctrl+C read back from the
// clipboard, a stock code typed into the find box, Del, F2..F11 and F1 switching
// tabs, a double click showing the trade on the main chart, Ctrl+S writing
// the file in place, a ".TSX" copy refused when dropped and opened by the
// main window's open command, and the close without and with a question. Screenshots
// show the grid at the top and scrolled down and right, and a simulator tab.
#include "GuiSupport_win.h"

#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop_win.h"
#include "platform/Cp932_win.h"
#include "../../../resources/ResourceIds.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/TradeGrid.h"
#include "simulator/TradeGridWindow_win.h"
#include "stockdb/StockTable.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFixtureTrades = 60;
constexpr int kProfitColumn = 10;

std::vector<HWND> Sheets()
{
    HWND windows[32];
    const int count = ListSimSheetWindows(windows, 32);
    return std::vector<HWND>(windows, windows + count);
}

// The stock the find box looks for: the sixth of the table.
int FindStock() { return 5; }

// A sheet of trades over the demo stocks: profits of both signs, the
// searched stock twice, value columns with large trading values.
std::string WriteFixture(const std::string& folder)
{
    SimSheet* sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    if (!sheet) return std::string();
    InitSimSheet(sheet, 1000000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    snprintf(sheet->scenario.name, sizeof sheet->scenario.name, "GUI");
    sheet->scenario.closeDays = 5;
    const char* names[] = {"RSI", "RCI", "%K", "Value", "Dev"};
    for (int c = 0; c < kValueColumns; ++c)
        snprintf(sheet->conditionColumnNames[c], kValueColumnNameBytes, "%s%d", names[c % 5], c);
    const int stocks = std::max(g_stockTable->count, 1);
    for (int i = 0; i < kFixtureTrades; ++i) {
        TradeRecord& trade = sheet->trades[i];
        int index = (i * 7) % stocks;
        if (index == FindStock() % stocks) index = 0;
        trade.code = g_stockTable->records[i == 7 || i == 31 ? FindStock() % stocks : index].info.code;
        trade.side = static_cast<uint8_t>(i % 3 != 0);
        trade.entryDate = PackDate(2025, 1 + i % 12, 1 + i % 27);
        trade.exitDate = PackDate(2025, 1 + (i + 1) % 12, 1 + (i + 3) % 27);
        trade.entryPrice = 500 + 37 * i;
        trade.exitPrice = trade.entryPrice + ((i * 53) % 41 - 20) * 3;
        trade.shares = 100 * (1 + i % 4);
        trade.daysHeld = 3 + i % 17;
        trade.profit = (trade.exitPrice - trade.entryPrice) * trade.shares * (trade.side ? 1 : -1);
        trade.exitReason = static_cast<int16_t>(i % 5 == 4 ? -50 : -(1 + i % 6));
        for (int v = 0; v < kValueColumns; ++v) trade.conditionValues[v] = (i * 13 + v * 7) % 90 - 30.5;
        trade.conditionValues[3] = 3.0e9 + 1.0e8 * i;
    }
    sheet->tradeCount = kFixtureTrades;
    const std::string path = folder + "\\fixture.tsx";
    const int32_t error = WriteSimSheetFile(path.c_str(), *sheet);
    free(sheet);
    return error ? std::string() : path;
}

int RowY(const SimSheet& sheet, int shownRow) { return sheet.rowHeight + 2 + shownRow * sheet.rowHeight + sheet.rowHeight / 2; }

int ColumnMiddle(const SimSheet& sheet, int column)
{
    int x = column >= 2 ? 2 : 0;
    for (int c = 0; c < column; ++c) x += sheet.tradeColumnWidths[c];
    return x + sheet.tradeColumnWidths[column] / 2;
}

std::vector<int> SelectedRows(const SimSheet& sheet)
{
    std::vector<int> rows;
    for (int row = 0; row < sheet.tradeCount; ++row)
        if (sheet.trades[row].selected) rows.push_back(row);
    return rows;
}

bool SortedByProfit(const SimSheet& sheet, bool ascending)
{
    for (int row = 1; row < sheet.tradeCount; ++row) {
        const int32_t before = sheet.trades[row - 1].profit, after = sheet.trades[row].profit;
        if (ascending ? before > after : before < after) return false;
    }
    return true;
}

std::string ClipboardText(HWND owner)
{
    std::string text;
    if (!OpenClipboard(owner)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) text = bytes;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// A dialog (message box) of this thread, shown.
HWND FindBoxOf(DWORD thread)
{
    HWND found = nullptr;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(context) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

struct BoxHand {
    std::vector<int> buttons;
    std::vector<std::wstring> texts;
    std::atomic<bool> done{false};
};

void AnswerBoxes(BoxHand* hand, DWORD thread)
{
    for (int button : hand->buttons) {
        HWND box = nullptr;
        if (!HandWaitUntil([&] { return (box = FindBoxOf(thread)) != nullptr; })) break;
        HandWaitUntil([&] { return !TextOfMessageBox(box).empty(); });
        hand->texts.push_back(TextOfMessageBox(box));
        PostMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
        HandExpect([&] { return !IsWindow(box); }, "the answered box closes");
    }
    hand->done = true;
}

// Runs the action while a hand answers the boxes it opens.
std::vector<std::wstring> WithBoxes(std::vector<int> buttons, void (*action)(HWND), HWND window)
{
    BoxHand hand;
    hand.buttons = std::move(buttons);
    std::thread helper(AnswerBoxes, &hand, GetCurrentThreadId());
    action(window);
    RunProgramBesideHand([&] { return hand.done.load(); });
    helper.join();
    return hand.texts;
}

// The path typed into the open dialog, then its OK button.
void AnswerOpenDialog(std::wstring path, DWORD thread, std::atomic<bool>* found)
{
    HWND dialog = nullptr;
    HandWaitUntil([&] { return (dialog = FindBoxOf(thread)) != nullptr; });
    *found = dialog != nullptr;
    if (!dialog) return;
    HandWaitUntil([&] { return IsWindowVisible(dialog) != 0; });
    HWND name = GetDlgItem(dialog, 1148);   // the explorer form's name combo
    HWND edit = name ? FindWindowExW(name, nullptr, L"Edit", nullptr) : nullptr;
    if (!edit) edit = name ? name : GetDlgItem(dialog, 1152);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

int RunResultSheet(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    RunProgramUntilIdle();
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const std::string path = WriteFixture(folder);
    Check(!path.empty(), "the fixture sheet is written");
    if (path.empty()) return Finish();

    // Dropped on the main window: a sheet of the file.
    DropFile(frame, WideFromCp932(path.c_str()));
    std::vector<HWND> open = Sheets();
    Check(open.size() == 1, "the .tsx dropped on the main window opens a result sheet");
    if (open.empty()) return Finish();
    HWND window = open[0];
    SimSheetView* view = FindSimSheetView(window);
    SimSheet& sheet = *view->sheet;
    HWND grid = view->tradeGrid;
    SetWindowPos(window, HWND_TOP, 30, 40, 1180, 620, SWP_SHOWWINDOW);
    BringToFrontHere(window);
    Note("sheet: %d trades, row height %d, grid %d x %d", sheet.tradeCount, sheet.rowHeight, sheet.gridWidth,
         sheet.gridHeight);
    Check(sheet.tradeCount == kFixtureTrades && sheet.hasPath == 1, "with every trade and its path");
    ShotAfterRedraw(out, "01-grid-top.bmp", window);

    // Sorting by the profit header: a click ascending, Ctrl+click descending.
    ClickAt(ClientPoint(grid, ColumnMiddle(sheet, kProfitColumn), sheet.rowHeight / 2));
    Check(SortedByProfit(sheet, true) && sheet.modified == 1, "a click on the profit header sorts ascending");
    ClickWithKeyUntilIdle(VK_CONTROL, ClientPoint(grid, ColumnMiddle(sheet, kProfitColumn), sheet.rowHeight / 2));
    Check(SortedByProfit(sheet, false), "Ctrl+click sorts descending");

    // A click, Shift+click and Ctrl+click.
    ClickAt(ClientPoint(grid, 10, RowY(sheet, 1)));
    ClickWithKeyUntilIdle(VK_SHIFT, ClientPoint(grid, 10, RowY(sheet, 4)));
    Check(SelectedRows(sheet) == std::vector<int>({1, 2, 3, 4}), "Shift+click selects rows 1 to 4");
    ClickWithKeyUntilIdle(VK_CONTROL, ClientPoint(grid, 10, RowY(sheet, 6)));
    Check(SelectedRows(sheet) == std::vector<int>({1, 2, 3, 4, 6}), "Ctrl+click adds row 6");
    ShotAfterRedraw(out, "01b-sorted-selected.bmp", window);

    // Ctrl+C: titles and the five rows, TAB-separated, read back.
    PressChordUntilIdle(VK_CONTROL, 'C');
    const std::string clip = ClipboardText(window);
    const size_t lines = static_cast<size_t>(std::count(clip.begin(), clip.end(), '\n'));
    const size_t tabs = static_cast<size_t>(std::count(clip.begin(), clip.end(), '\t'));
    Note("clipboard: %zu bytes, %zu lines, %zu tabs", clip.size(), lines, tabs);
    char secondCode[5];
    StockCodeToBuffer(sheet.trades[1].code, secondCode);
    Check(lines == 6 && tabs == 6 * 28, "Ctrl+C puts the titles and five rows of 29 cells on the clipboard");
    Check(clip.find(std::string("\r\n") + secondCode + "\t") != std::string::npos, "the first copied row starts with its code");

    // The searched code and Enter in the find box: its first trade alone.
    const PackedStockCode searched = g_stockTable->records[FindStock() % std::max(g_stockTable->count, 1)].info.code;
    const int expected = FindTradeIndexByCode(sheet, searched);
    Note("searching %s, first found at row %d", CodeText(searched).c_str(), expected);
    BringToFrontHere(window);
    TypeText((CodeText(searched) + "9").c_str());
    Check(view->findBox && IsWindowVisible(view->findBox), "typing opens the find box");
    // Del in the box edits the text, never the trades.
    PressKey(VK_LEFT);
    PressKey(VK_DELETE);
    Check(sheet.tradeCount == kFixtureTrades, "Del in the find box leaves the trades");
    PressKey(VK_RETURN);
    RunProgramUntilIdle();
    Check(expected >= 0 && SelectedRows(sheet) == std::vector<int>({expected}), "the code and Enter select its first trade alone");

    // Del removes the selection; the simulators must run again.
    SetFocus(grid);
    PressKey(VK_HOME);
    ClickAt(ClientPoint(grid, 10, RowY(sheet, 2)));
    ClickWithKeyUntilIdle(VK_SHIFT, ClientPoint(grid, 10, RowY(sheet, 3)));
    const int32_t keptProfit = sheet.trades[4].profit;
    PressKey(VK_DELETE);
    RunProgramUntilIdle();
    Check(sheet.tradeCount == kFixtureTrades - 2 && sheet.trades[2].profit == keptProfit && view->realSimStale,
          "Del removes both adjacent selected trades");

    // F2..F11 and F1: the tabs.
    bool tabsFollow = true;
    for (int tab = 1; tab <= 10; ++tab) {
        PressKey(static_cast<WORD>(VK_F1 + tab));
        tabsFollow = tabsFollow && sheet.shownView == tab && !IsWindowVisible(grid);
    }
    Check(tabsFollow, "F2..F11 show the simulator tabs 1..10");
    ShotAfterRedraw(out, "02-simulator-tab.bmp", window);
    PressKey(VK_F1);
    Check(sheet.shownView == 0 && IsWindowVisible(grid), "F1 shows all trades again");

    // Scrolled down and right.
    SetFocus(grid);
    PressKey(VK_END);
    for (int i = 0; i < 12; ++i) PressKey(VK_RIGHT);
    Note("scrolled to row %d, %d pixels right", TradeGridTopRow(grid), GetScrollPos(grid, SB_HORZ));
    Check(TradeGridTopRow(grid) > 0 && GetScrollPos(grid, SB_HORZ) > 0, "End and Right scroll the grid");
    ShotAfterRedraw(out, "03-grid-scrolled.bmp", window);
    PressKey(VK_HOME);

    // A double click shows the trade on the main chart with its highlight.
    const PackedStockCode rowCode = sheet.trades[0].code;
    POINT rowPoint = {10, RowY(sheet, 0)};
    PostMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rowPoint.x, rowPoint.y));
    RunProgramUntilIdle();
    Check(g_tradeHighlight.on == 1 && g_tradeHighlight.code == rowCode, "a double click sets the trade's highlight");
    Check(SlotView(0) && CurrentSlot(0).code == rowCode, "and shows its stock in the chart");
    ShotAfterRedraw(out, "04-trade-on-chart.bmp", frame);

    // Ctrl+S writes the file in place.
    BringToFrontHere(window);
    PressChordUntilIdle(VK_CONTROL, 'S');
    const std::vector<uint8_t> saved = FileBytes(path);
    Note("saved %zu bytes", saved.size());
    Check(sheet.modified == 0 && saved.size() == static_cast<size_t>(SimSheetFileBytes(kFixtureTrades - 2)),
          "Ctrl+S writes 187,624 + 240 x 58 bytes");

    // Ctrl+W: an unchanged sheet closes without a question.
    PressChordUntilIdle(VK_CONTROL, 'W');
    Check(Sheets().empty(), "Ctrl+W closes the saved sheet without a question");

    // A copy named ".TSX": dropped it is not opened, the open command opens it.
    const std::string upper = std::string(folder) + "\\UPPER.TSX";
    CopyFileA(path.c_str(), upper.c_str(), FALSE);
    DropFile(frame, WideFromCp932(upper.c_str()));
    Check(Sheets().empty(), "a dropped .TSX is not opened");
    std::atomic<bool> openFound{false};
    std::thread openHand(AnswerOpenDialog, WideFromCp932(upper.c_str()), GetCurrentThreadId(), &openFound);
    SetForegroundWindow(frame);
    PostMessageW(frame, WM_COMMAND, ID_FILE_OPEN, 0);
    RunProgramUntil([&] { return !Sheets().empty(); });
    openHand.join();
    Check(openFound && Sheets().size() == 1, "the main window's open command opens it by its magic");
    for (HWND sheetWindow : Sheets()) {
        FindSimSheetView(sheetWindow)->sheet->modified = 0;
        SendMessageW(sheetWindow, WM_CLOSE, 0, 0);
    }
    RunProgramUntilIdle();

    // Reopened and changed: the close asks, and No closes without saving.
    DropFile(frame, WideFromCp932(path.c_str()));
    open = Sheets();
    Check(open.size() == 1 && FindSimSheetView(open[0])->sheet->tradeCount == kFixtureTrades - 2,
          "the saved file opens again with its trades");
    if (!open.empty()) {
        FindSimSheetView(open[0])->sheet->modified = 1;
        const std::vector<std::wstring> asked =
            WithBoxes({IDNO}, [](HWND w) { PostMessageW(w, WM_CLOSE, 0, 0); RunProgramUntilIdle(); }, open[0]);
        for (const std::wstring& text : asked) Note("close asked: %s", Utf8(text).c_str());
        Check(asked.size() == 1 && Sheets().empty(), "a changed sheet asks on closing; No closes it");
        Check(FileBytes(path) == saved, "and leaves the file as it was");
    }

    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    return Finish();
}

// Not a test: the milliseconds of a full repaint of a maximised grid of
// 10,000 trades (velmora_gui_driver resultsheetpaint <data> <output> [paints]).
int RunResultSheetPaintBench(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    const int paints = argc > 4 ? std::max(atoi(argv[4]), 1) : 30;
    HWND window = OpenSimSheet(nullptr, false);
    Check(window != nullptr, "a sheet opens");
    if (!window) return Finish();
    SimSheetView* view = FindSimSheetView(window);
    SimSheet& sheet = *view->sheet;
    const int stocks = std::max(g_stockTable->count, 1);
    for (int i = 0; i < kMaxSheetTrades; ++i) {
        TradeRecord& trade = sheet.trades[i];
        trade.code = g_stockTable->records[i % stocks].info.code;
        trade.entryDate = PackDate(2025, 1 + i % 12, 1 + i % 28);
        trade.exitDate = PackDate(2025, 1 + (i + 2) % 12, 1 + i % 28);
        trade.entryPrice = 100 + i % 5000;
        trade.exitPrice = 100 + (i * 7) % 5000;
        trade.shares = 100;
        trade.profit = (trade.exitPrice - trade.entryPrice) * 100;
        trade.exitReason = static_cast<int16_t>(-(1 + i % 8));
        for (int v = 0; v < kValueColumns; ++v) trade.conditionValues[v] = (i + v) % 200 - 99.5;
    }
    sheet.tradeCount = kMaxSheetTrades;
    UpdateTradeScrollRanges(view->tradeGrid);
    ShowWindow(window, SW_MAXIMIZE);
    BringToFrontHere(window);
    Note("trades %d, grid %d x %d, row height %d", sheet.tradeCount, sheet.gridWidth, sheet.gridHeight, sheet.rowHeight);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < paints; ++i) {
        InvalidateRect(view->tradeGrid, nullptr, FALSE);
        UpdateWindow(view->tradeGrid);
    }
    Note("full-repaint-ms %.2f (mean of %d)", SecondsSince(start) * 1000.0 / paints, paints);
    SaveScreenshot(std::string(argv[3]) + "\\result-sheet-paint.bmp");
    sheet.modified = 0;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunMessageLoop();
    RunExitSequence();
    return Finish();
}
