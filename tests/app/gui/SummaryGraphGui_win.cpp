// The summary window and the asset graph of a result sheet with real
// input: a fixture sheet of buy trades over fourteen months dropped on the
// main window; Ctrl+I shows the all-trades summary, F2 runs Sim-1 and
// fills its summary, Ctrl+G shows the graph with its month lines; the
// summary is dragged by its body, held inside the sheet and glued to the
// right edge as the sheet grows; the wheel scrolls it, its pop-up copies
// "label TAB value CR LF"; the cash box adds the cash line; the graph is
// dragged by its caption to the lower left corner, sized by its border and
// follows the sheet's bottom edge; Ctrl+I and Ctrl+G hide both again. Screenshots show each step.
#include "GuiSupport_win.h"

#include "platform/Cp932_win.h"
#include "simulator/RealSim.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/SummaryLinesTexts.h"
#include "stockdb/StockTable.h"

#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kTrades = 120;

std::string WriteFixture(const std::string& folder)
{
    SimSheet* sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    if (!sheet) return std::string();
    InitSimSheet(sheet, 300000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    sheet->scenario.side = 1;
    snprintf(sheet->scenario.name, sizeof sheet->scenario.name, "GUI");
    const int stocks = std::max(g_stockTable->count, 1);
    for (int i = 0; i < kTrades; ++i) {
        TradeRecord& trade = sheet->trades[i];
        trade.code = g_stockTable->records[i % std::min(stocks, 7)].info.code;
        trade.side = 1;
        const int month = 1 + (i / 9) % 12, year = 2024 + i / 108;
        trade.entryDate = PackDate(year, month, 2 + i % 9);
        trade.exitDate = PackDate(year, month, 14 + i % 9);
        trade.entryPrice = 600 + 11 * (i % 37);
        trade.exitPrice = trade.entryPrice + ((i * 53) % 41 - 17) * 4;
        trade.shares = 100;
        trade.profit = (trade.exitPrice - trade.entryPrice) * 100;
        trade.exitReason = -2;
        trade.daysHeld = 12;
    }
    sheet->tradeCount = kTrades;
    sheet->statistics.winCount = 70;
    sheet->statistics.lossCount = 50;
    sheet->statistics.winRatePercent = 70 * 100.0 / 120;
    const std::string path = folder + "\\summarygraph.tsx";
    const int32_t error = WriteSimSheetFile(path.c_str(), *sheet);
    free(sheet);
    return error ? std::string() : path;
}

RECT RectIn(HWND window, HWND parent)
{
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Chord(WORD key) { PressChordUntilIdle(VK_CONTROL, key); }

// A drag by the caption or a border, by the hand while the program's
// thread runs the move or size loop.
void HandDrag(HWND window, POINT from, POINT to)
{
    std::atomic<bool> done{false};
    const DWORD programThread = GetCurrentThreadId();
    std::thread hand([&] {
        HandMoveSizeDrag(programThread, window, from, to);
        done = true;
    });
    RunProgramBesideHand([&] { return done.load(); });
    hand.join();
}

// A drag by the window's body, with real input: the press must start it
// (the window takes the capture), the release end it.
void DragBy(HWND window, int fromX, int fromY, int dx, int dy)
{
    BringToFrontHere(GetAncestor(window, GA_ROOT));
    const POINT from = ClientPoint(window, fromX, fromY);
    MovePointerTo(from);
    LeftButton(true);
    if (!RunProgramUntil([&] { return GetCapture() == window; })) {
        POINT now;
        GetCursorPos(&now);
        Note("pressed at %ld,%ld (wanted %ld,%ld): window there %p (the summary %p), foreground %p, capture %p", now.x,
             now.y, from.x, from.y, static_cast<void*>(WindowFromPoint(now)), static_cast<void*>(window),
             static_cast<void*>(GetForegroundWindow()), static_cast<void*>(GetCapture()));
        Check(false, "the press on the body starts the drag");
    }
    MovePointerTo({from.x + dx / 2, from.y + dy / 2});
    MovePointerTo({from.x + dx, from.y + dy});
    LeftButton(false);
    RunProgramUntil([&] { return GetCapture() != window; });
}

std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace

int RunSummaryGraph(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND window = OpenDroppedSheetHere(argv[2], WriteFixture);
    if (!window) return Finish();
    SimSheetView* view = FindSimSheetView(window);
    SimSheet* sheet = view->sheet;
    SetWindowPos(window, HWND_TOP, 30, 40, 1000, 640, SWP_SHOWWINDOW);
    BringToFrontHere(window);

    // Ctrl+I: the all-trades summary.
    Chord('I');
    Check(sheet->summaryShown == 1 && view->summaryWindow && IsWindowVisible(view->summaryWindow),
          "Ctrl+I shows the summary");
    wchar_t caption[64] = {};
    GetWindowTextW(view->summaryWindow, caption, 64);
    Check(Cp932FromWide(caption) == kTextSummaryAllTrades && view->summary.count == 32,
          "captioned for all trades with its 32 lines");
    ShotAfterRedraw(out, "01-all-trades-summary.bmp", window);

    // F2: Sim-1 and its summary; Ctrl+G: the graph.
    PressKey(VK_F2);
    RunProgramUntil([&] { return sheet->shownView == 1 && view->summary.count == 49; });
    GetWindowTextW(view->summaryWindow, caption, 64);
    char expected[64];
    snprintf(expected, sizeof expected, kTextSummaryRealSim, 1);
    Check(sheet->shownView == 1 && Cp932FromWide(caption) == expected && view->summary.count == 49,
          "F2 fills the summary of Sim-1");
    Note("Sim-1: %d points, valuation %.0f .. %.0f", view->realSim->pointCount, view->realSim->minValuation.value,
         view->realSim->maxValuation.value);
    Chord('G');
    Check(sheet->graphShown == 1 && view->graphWindow && IsWindowVisible(view->graphWindow), "Ctrl+G shows the graph");
    Check(view->realSim->pointCount > 181, "the period is long enough for month lines");
    const RECT graphRect = RectIn(view->graphWindow, window);
    Note("graph at %ld,%ld %ldx%ld", graphRect.left, graphRect.top, graphRect.right - graphRect.left,
         graphRect.bottom - graphRect.top);
    // The graph made larger, moved to the lower left, as a user would.
    MoveWindow(view->graphWindow, 10, 230, 560, 330, TRUE);
    RunProgramUntil([&] { return sheet->graphRect[2] == 560 && sheet->graphRect[3] == 330; });
    Check(sheet->graphRect[2] == 560 && sheet->graphRect[3] == 330, "the graph's size is kept in the sheet");
    ShotAfterRedraw(out, "02-sim1-summary-and-graph.bmp", window);

    // The summary dragged by its body to the right: held inside the sheet
    // and glued to the right edge.
    RECT client;
    GetClientRect(window, &client);
    const RECT before = RectIn(view->summaryWindow, window);
    DragBy(view->summaryWindow, 60, 60, 120, 40);
    const RECT moved = RectIn(view->summaryWindow, window);
    Note("summary from %ld,%ld to %ld,%ld", before.left, before.top, moved.left, moved.top);
    Check(moved.left == before.left + 120 && moved.top == before.top + 40, "a drag by the body moves the summary");
    DragBy(view->summaryWindow, 60, 60, 2000, 0);
    const RECT atEdge = RectIn(view->summaryWindow, window);
    Check(atEdge.right == client.right && sheet->summaryDock[0] == 1, "dragged too far it stops at the right edge");
    SetWindowPos(window, nullptr, 0, 0, 1180, 700, SWP_NOZORDER | SWP_NOMOVE);
    RunProgramUntil([&] {
        GetClientRect(window, &client);
        return RectIn(view->summaryWindow, window).right == client.right;
    });
    GetClientRect(window, &client);
    const RECT glued = RectIn(view->summaryWindow, window);
    Check(glued.right == client.right, "glued to the right edge, it follows the wider sheet");
    ShotAfterRedraw(out, "03-summary-glued-right.bmp", window);

    // The wheel scrolls the summary by rows.
    Wheel(view->summaryWindow, ClientPoint(view->summaryWindow, 40, 40), -2);
    Check(GetScrollPos(view->summaryWindow, SB_VERT) == 6, "two notches down scroll six rows");

    // Its pop-up copies the lines.
    std::atomic<bool> handDone{false};
    const DWORD programThread = GetCurrentThreadId();
    std::thread hand([&handDone, programThread] {
        HWND popup = nullptr;
        HandExpect([&] { return InMenuMode(programThread) && (popup = VisibleMenuWindow()) != nullptr; },
                   "the right click opens the pop-up");
        if (popup) Check(HandChooseMenuItem(popup, 0), "the pop-up's first item is chosen");
        HandExpect([&] { return !InMenuMode(programThread); }, "the chosen item ends the pop-up");
        handDone = true;
    });
    ClickAt(ClientPoint(view->summaryWindow, 50, 50), true);
    RunProgramBesideHand([&] { return handDone.load(); });
    hand.join();
    const std::string copied = ClipboardText();
    const std::string firstLine = std::string(kTextSumTradeCount) + "\t";
    Check(copied.compare(0, firstLine.size(), firstLine) == 0 && copied.find("\r\n") != std::string::npos,
          "the pop-up copies label TAB value CR LF");
    Note("copied %zu bytes", copied.size());

    // The cash box adds the cash line of the margin account.
    ClickAt(ClientPoint(view->cashBox, 10, 10));
    Check(SendMessageW(view->cashBox, BM_GETCHECK, 0, 0) == BST_CHECKED, "a click ticks the cash box");
    ShotAfterRedraw(out, "04-graph-with-cash.bmp", window);

    // The graph dragged by its caption far to the left and down: it stops
    // at the sheet's left and bottom edges and keeps to the bottom edge.
    RECT graphBefore;
    GetWindowRect(view->graphWindow, &graphBefore);
    const POINT captionPoint = {graphBefore.left + 60, graphBefore.top + GetSystemMetrics(SM_CYSIZEFRAME) + 6};
    HandDrag(view->graphWindow, captionPoint, {captionPoint.x - 400, captionPoint.y + 600});
    GetClientRect(window, &client);
    const RECT graphMoved = RectIn(view->graphWindow, window);
    Note("graph by its caption to %ld,%ld .. %ld,%ld", graphMoved.left, graphMoved.top, graphMoved.right, graphMoved.bottom);
    Check(graphMoved.left == 0 && graphMoved.bottom == client.bottom, "dragged by the caption it stays inside the sheet");
    Check(sheet->graphDock[1] == 1, "and keeps to the bottom edge it was dropped on");
    // Its top edge dragged up: the graph grows, still on the bottom edge.
    RECT sized;
    GetWindowRect(view->graphWindow, &sized);
    const POINT topEdge = {(sized.left + sized.right) / 2, sized.top + 2};
    HandDrag(view->graphWindow, topEdge, {topEdge.x, topEdge.y - 80});
    const RECT grown = RectIn(view->graphWindow, window);
    Note("graph sized to %ldx%ld", grown.right - grown.left, grown.bottom - grown.top);
    Check(grown.bottom - grown.top > graphMoved.bottom - graphMoved.top && sheet->graphRect[3] == grown.bottom - grown.top,
          "its sizing border makes it higher, and the sheet keeps the size");
    SetWindowPos(window, nullptr, 0, 0, 1180, 740, SWP_NOZORDER | SWP_NOMOVE);
    RunProgramUntil([&] {
        GetClientRect(window, &client);
        return RectIn(view->graphWindow, window).bottom == client.bottom;
    });
    GetClientRect(window, &client);
    const RECT followed = RectIn(view->graphWindow, window);
    Check(followed.bottom == client.bottom, "glued to the bottom edge, it follows the higher sheet");
    ShotAfterRedraw(out, "05-graph-glued-bottom.bmp", window);

    // Ctrl+I and Ctrl+G hide both.
    BringToFrontHere(window);
    FocusSimSheetChild(window);
    Chord('I');
    Chord('G');
    Check(sheet->summaryShown == 0 && !IsWindowVisible(view->summaryWindow), "Ctrl+I hides the summary");
    Check(sheet->graphShown == 0 && !IsWindowVisible(view->graphWindow), "Ctrl+G hides the graph");
    ShotAfterRedraw(out, "06-hidden.bmp", window);
    sheet->modified = 0;
    return Finish();
}
