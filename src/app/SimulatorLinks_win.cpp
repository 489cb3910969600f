// The main window's side of the result sheets: a trade shown on the chart,
// a typed stock resolved as the search box does, the shared clipboard
// writer, cursors and drag mode. Installed as the simulator's hooks.
#include "app/SimulatorLinks_win.h"

#include "app/ChartLinks.h"
#include "app/ChartSlots.h"
#include "app/ChooseStockDialog_win.h"
#include "app/FrameState.h"
#include "app/FrameWindows_win.h"
#include "app/FrameView.h"
#include "app/MenuState_win.h"
#include "app/MessageLoop.h"
#include "app/PatternCommands.h"
#include "app/StockLists.h"
#include "app/StockLists_win.h"
#include "app/StockSearch.h"
#include "app/TimeBackMode.h"
#include "app/MessagePump_win.h"
#include "app/StockSheetWindow_win.h"
#include "app/StartupState_win.h"
#include "analysis/ScenarioRecord.h"
#include "simulator/SimulatorHooks.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <algorithm>
#include <cstring>

namespace {

// The last bar dated date (0 when none has it).
int32_t BarOfDate(const PriceSeries* series, PackedDate date)
{
    if (!series) return 0;
    // The search runs backwards, so of several bars sharing a date, as within one day, the last is
    // found.
    for (int32_t i = series->count - 1; i >= 0; --i)
        if (series->bars[i].date == date) return i;
    return 0;
}

bool ShowTradeOnMainChart(PackedStockCode code, PackedDate entryDate, PackedDate exitDate)
{
    HWND frame = g_frameWindows.frame;
    if (!frame) return false;
    // The stored setting is brought into range before it is used as an index.
    const int pattern = std::clamp(g_settings.currentPattern, 0, kScreenPatterns - 1);
    const int charts = g_settings.screenPatterns[pattern].chartCount;
    // The selected chart is used if the current pattern shows it, otherwise the first one.
    const int slot = g_frame.selectedSlot >= 0 && g_frame.selectedSlot < charts ? g_frame.selectedSlot : 0;
    // A minimized window would stay an icon if it were only brought to the foreground.
    if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
    SetForegroundWindow(frame);
    // Setting the stock clears the highlight: it is set again after.
    const TradeHighlight highlight = g_tradeHighlight;
    // When the stock cannot be set the result is false, though the main window has already come to
    // the front.
    if (!SetChartStock(slot, code)) return false;
    SelectStockInListWindows(slot, code);
    g_tradeHighlight = highlight;
    const ChartView* view = SlotView(slot);
    if (view) {
        const int period = std::clamp<int>(CurrentSlot(slot).period, 0, kChartPeriods - 1);
        const PriceSeries* series = view->periods[period].raw;
        const int32_t entry = BarOfDate(series, entryDate), exit = BarOfDate(series, exitDate);
        // The position lies half a screen of bars past the middle of the trade: entry bar 200,
        // exit bar 240 and 100 visible bars give 50 + 220 = 270.
        SetChartScrollPos(slot, view->layout.visibleBarCount / 2 + (entry + exit) / 2, 1);
    }
    InvalidateRect(frame, nullptr, FALSE);
    return true;
}

// Tries the text as a stock code first and as a name only after that. One matching name is taken
// directly, while several let the user choose. Closing that choice without a stock gives
// Cancelled, which the caller can tell from NoMatch.
TypedStock ResolveTypedStock(void* owner, const char* text, PackedStockCode* code)
{
    if (ParseStockCode(text, static_cast<int>(strlen(text)), code)) return TypedStock::Code;
    const int matches = CountNameMatches(text);
    // Stays -1 when no name matches, which ends in NoMatch below.
    int index = -1;
    if (matches == 1) index = FindNextNameMatch(0, text);
    if (matches > 1) {
        index = ChooseStockDialog(static_cast<HWND>(owner), text);
        if (index < 0) return TypedStock::Cancelled;
    }
    // The index is checked against the table before the record is read.
    if (index < 0 || !g_stockTable || index >= g_stockTable->count) return TypedStock::NoMatch;
    *code = g_stockTable->records[index].info.code;
    return TypedStock::Name;
}

// The hooks carry window and drop handles as void pointers, and the functions here cast them back
// to the Windows types.
void HandleDrop(void* drop) { HandleDroppedFiles(static_cast<HDROP>(drop)); }

bool PutText(void* owner, const char* text, size_t length)
{
    return PutSheetTextOnClipboard(static_cast<HWND>(owner), text, length);
}

void NoteSheetInput() { NoteUserInput(GetTickCount()); }

void SetSharedDragMode(int mode) { g_frame.dragMode = mode; }

void* ColumnCursor(int kind)
{
    const int ids[] = {IDC_CURSOR_COLUMN_BORDER, IDC_CURSOR_COLUMN_HEADER, IDC_CURSOR_COLUMN_HEADER_CTRL};
    // Kinds 0 to 2 pick the cursors in the order listed, and any other kind gives null. The bound
    // has to follow the array when a cursor is added.
    return kind >= 0 && kind < 3 ? GetProgramCursor(ids[kind]) : nullptr;
}

int StartupShowCommand() { return g_showCommand; }

void PumpBacktestMessages(void* dialog) { PumpMessagesFor(static_cast<HWND>(dialog), kPumpMessageLimit); }

void FollowRestoredGroups()
{
    // The indicators are recomputed before the redraw, so that the charts are drawn with values
    // that fit the restored groups.
    RebuildGroupMenus();
    RefreshChartGroupLists();
    RecomputeAllChartIndicators();
    RedrawAllCharts();
}

}  // namespace

// Fills two hook tables, the simulator's and the backtest's. It has to run before either calls
// into the main window, and running it again sets the same pointers.
void InstallSimulatorHooks()
{
    g_simulatorHooks.showTradeOnChart = ShowTradeOnMainChart;
    g_simulatorHooks.resolveTypedStock = ResolveTypedStock;
    g_simulatorHooks.handleDroppedFiles = HandleDrop;
    g_simulatorHooks.putTextOnClipboard = PutText;
    g_simulatorHooks.noteUserInput = NoteSheetInput;
    g_simulatorHooks.setDragMode = SetSharedDragMode;
    g_simulatorHooks.columnCursor = ColumnCursor;
    g_simulatorHooks.startupShowCommand = StartupShowCommand;
    g_backtestHooks.bringTablesToFiles = BringTablesToFilesForBacktest;
    g_backtestHooks.readTablesBack = ReadTablesBackAfterBacktest;
    g_backtestHooks.pumpMessages = PumpBacktestMessages;
    g_backtestHooks.refreshChartGroupLists = RefreshChartGroupLists;
    g_simulatorHooks.followRestoredGroups = FollowRestoredGroups;
}
