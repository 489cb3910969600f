// The scenario marks in the running program on the demo market: the demo
// signal file gets two usable scenarios (a buy on its first entry, a sell
// on its third, each out at the open after five days or on a 5% stop), and
// the daily chart of a stock, shown with the F1 key, draws their holdings
// in the signal strip over its candles.
#include "GuiSupport_win.h"

#include "analysis/SignalFile.h"
#include "app/ChartSlots.h"
#include "app/Frame_win.h"
#include "app/MessageLoop.h"
#include "app/MessageLoop_win.h"
#include "app/Startup_win.h"
#include "chart/ChartMarks.h"
#include "chart/PriceScale.h"
#include "demodata/DemoChart.h"
#include "simulator/Scenarios.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"

#include <string>

#include <windows.h>

namespace {

// A plug-in scenario on signal entry e: out at the open after five days,
// or on a 5% stop within the day.
void SetPluginScenario(SignalSettings* file, int slot, int entry)
{
    Scenario& s = file->scenarioTable.scenarios[slot];
    BuildDefaultScenario(&s, slot);
    s.entryGroup = entry;
    s.takeProfit = 0;
    s.exitAtOpen = 1;
    s.openDays = 5;
    s.valid = 1;
}

// Shown bars of the first chart whose marks hold a position of the kind
// (held or ended by a rule), and the codes of the replayed bars.
struct ShownMarks {
    int held;
    int entries;
    int exits;
};

ShownMarks CountShownMarks(int slotIndex, int kind)
{
    const ChartView& view = *SlotView(0);
    const ChartSlot& slot = CurrentSlot(0);
    ShownMarks marks = {};
    const ScenarioCodeBuffer* codes = view.marks.pluginCodes[slotIndex];
    for (int32_t bar = FirstShownBar(slot, view); bar <= LastShownBar(slot, view) && bar < DisplayedBarCount(slot, view);
         ++bar) {
        if (GetSignalExitAtBar(view, bar, kind) != 0) ++marks.held;
        if (bar >= codes->count) continue;
        const int code = static_cast<int8_t>(codes->codes[bar]);
        if (code == kMarkEntryDay) ++marks.entries;
        if (code >= kMarkTakeProfitNextOpen && code <= kMarkExitOpenAfterDays) ++marks.exits;
    }
    return marks;
}

}  // namespace

int RunChartMarks(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    SignalSettings* file = const_cast<SignalSettings*>(GetLoadedSignalSettings());
    Check(file != nullptr && file->entryCount == 4, "the demo signal file in PLUGIN was loaded at start-up");
    if (!file) return Finish();
    file->scenarioCount = 2;
    SetPluginScenario(file, 0, 0);   // short-term buy: close over average 1
    SetPluginScenario(file, 1, 2);   // short-term sell: close under average 1

    const PackedStockCode stock = g_stockTable->records[5].info.code;
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 1;
    pattern.slots[0] = DemoChartSlot(stock, 0, 7, {{kPaneCandles, 0x3}, {kPaneVolume, 0x1}});
    pattern.slots[0].group = 0;
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    BringToFront(frame);
    // Another pattern first: F1 then loads the chart and computes it.
    PressKey(VK_F2);
    PressKey(VK_F1);
    PaintedNow(frame);
    RunProgramUntilIdle();
    Check(CurrentSlot(0).code == stock, "the chart shows the chosen stock");

    const ChartView& view = *SlotView(0);
    const int32_t bars = view.periods[kPeriodDaily].adjusted->count;
    Note("daily bars %d, buy marks %d, sell marks %d", bars, view.marks.pluginCodes[0]->count,
         view.marks.pluginCodes[1]->count);
    Check(view.marks.pluginCodes[0]->count == bars && view.marks.pluginCodes[1]->count == bars,
          "both scenarios were replayed over every daily bar");
    Check(view.marks.pluginCodes[2]->count == 0, "a slot beyond the file's scenarios holds nothing");
    const ShownMarks buy = CountShownMarks(0, 1);
    const ShownMarks sell = CountShownMarks(1, 3);
    Note("shown: buy held %d, entries %d, exits %d; sell held %d, entries %d, exits %d", buy.held, buy.entries,
         buy.exits, sell.held, sell.entries, sell.exits);
    Check(buy.entries > 0 && buy.exits > 0 && buy.held > 0, "the buy's entries, holdings and exits are on the shown bars");
    Check(sell.entries > 0 && sell.exits > 0 && sell.held > 0, "the sell's entries, holdings and exits are on the shown bars");
    const StockRecord& record = g_stockTable->records[5];
    Note("record marks: buy %02x, sell %02x", record.pluginScenarioCodes[0], record.pluginScenarioCodes[1]);
    ShotAfterRedraw(out, "01-scenario-marks.bmp", frame);

    SendMessageW(frame, WM_CLOSE, 0, 0);
    Check(RunMessageLoop() == 0, "the loop ended on the close");
    RunExitSequence();
    return Finish();
}
