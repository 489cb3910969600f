// The menus and chart commands driven with real keys and clicks: F1..F12
// switch the patterns (the pattern's check follows, the stock is carried
// into the charts not fixed), Ctrl+D, Ctrl+W and Ctrl+M change the period
// (its check follows), Ctrl+F1..F12 toggle a pane of each kind (its check
// follows), and a right click on the candle pane opens the chart pop-up,
// whose indicator submenu shows the candle option items. Last, the
// trend-line pop-up of a line in the volume pane with its sub-line items.
#include "GuiSupport_win.h"
#include "app/ChartCommands.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands_win.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "app/MenuState_win.h"
#include "analysis/Groups.h"
#include "app/PatternCommands.h"
#include "chart/TrendLines.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Presses the keys in the order given and releases them in reverse, so a modifier listed first
// encloses the rest: {VK_CONTROL, VK_F4} gives Ctrl down, F4 down, F4 up, Ctrl up. The whole
// sequence goes out in one call.
void SendKeys(std::initializer_list<WORD> down)
{
    // Eight entries are enough for four keys, as each key takes a press and a release. The zeroed
    // dwFlags stands for a press, so the first loop leaves it alone.
    INPUT input[8] = {};
    int n = 0;
    for (WORD key : down) {
        input[n].type = INPUT_KEYBOARD;
        input[n++].ki.wVk = key;
    }
    for (auto key = std::rbegin(down); key != std::rend(down); ++key) {
        input[n].type = INPUT_KEYBOARD;
        input[n].ki.wVk = *key;
        input[n++].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendHandInput(static_cast<UINT>(n), input);
}

// The checks after a Press read the settings and the menu directly, so the program has to work
// through the key messages before this returns.
void Press(std::initializer_list<WORD> keys)
{
    SendKeys(keys);
    RunProgramUntilIdle();
}

// MF_BYCOMMAND also finds items inside the submenus of the menu bar. The id has to exist there:
// GetMenuState answers -1 for an unknown one, which has the tested bit set.
bool Checked(int id) { return (GetMenuState(GetMenu(g_frameWindows.frame), id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
bool Grayed(int id) { return (GetMenuState(GetMenu(g_frameWindows.frame), id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Injected keys go to whichever window has the keyboard focus, so both the foreground window and
// the focus are waited for before a test types anything.
void Focus(HWND frame)
{
    SetForegroundWindow(frame);
    SetFocus(frame);
    Check(RunProgramUntil([&] { return GetForegroundWindow() == frame && GetFocus() == frame; }),
          "the main window has the focus");
    RunProgramUntilIdle();
}

// Sets every other pattern to a different stock first, so that finding the carried code in
// patterns 2 to 12 can only come from the switch itself.
void CheckPatternKeys(HWND frame, PackedStockCode carried)
{
    // Pattern 1 shows the carried stock; every other pattern starts on the main index.
    for (int index = 1; index < kScreenPatterns; ++index)
        for (ChartSlot& slot : g_settings.screenPatterns[index].slots) slot.code = kReferenceIndexCode;
    g_settings.screenPatterns[0].slots[0].code = carried;
    SwitchScreenPattern(0, 1);
    Focus(frame);
    // Pattern 1 is current at the start, so F1 would change nothing if it came first. Taken last,
    // it is a real switch back from the twelfth pattern: index 12 % 12 gives 0, which is VK_F1.
    for (int index = 1; index <= kScreenPatterns; ++index) {
        const int pattern = index % kScreenPatterns;   // F2..F12, then F1
        Press({static_cast<WORD>(VK_F1 + pattern)});
        char what[96];
        snprintf(what, sizeof what, "F%d makes pattern %d current and checked", pattern + 1, pattern + 1);
        Check(g_settings.currentPattern == pattern && Checked(ID_PATTERN_FIRST + pattern), what);
        const ChartSlot& first = CurrentSlot(g_frame.selectedSlot);
        snprintf(what, sizeof what, "F%d carried the stock into the first chart not fixed", pattern + 1);
        // A chart whose stock is fixed passes whatever its code is; one that is not fixed has to
        // show the carried code.
        Check(first.stockFixed || first.code == carried, what);
    }
    Note("patterns: F1..F12 done, current %d", g_settings.currentPattern + 1);
}

// The keys act on the selected chart and the checks read slot 0, so slot 0 is selected first.
// Ctrl+D comes last because the chart is then monthly and reaching period 0 takes a working key.
void CheckPeriodKeys(HWND frame)
{
    SwitchScreenPattern(0, 1);
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    Focus(frame);
    struct PeriodKey {
        WORD key;
        int period;
        int item;
    };
    for (const PeriodKey& step : {PeriodKey{'W', 1, ID_CHART_WEEKLY}, PeriodKey{'M', 2, ID_CHART_MONTHLY},
                                  PeriodKey{'D', 0, ID_CHART_DAILY}}) {
        // The virtual-key code of a letter is its capital ASCII code, so the same value serves as
        // the key here and as the %c in the messages.
        Press({VK_CONTROL, step.key});
        char what[96];
        snprintf(what, sizeof what, "Ctrl+%c: period %d with its item checked", step.key, step.period);
        Check(CurrentSlot(0).period == step.period && Checked(step.item), what);
        Note("Ctrl+%c: period %d, scroll %d", step.key, CurrentSlot(0).period, CurrentSlot(0).scrollPos);
    }
}

// Tests a toggle without assuming which panes the chart starts with: a kind that was there has to
// go, one that was missing has to appear.
void CheckPaneKeys(HWND frame, const std::string& out)
{
    SwitchScreenPattern(0, 1);
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    Focus(frame);
    for (int kind = 0; kind < 12; ++kind) {
        const bool had = FindIndicatorPane(kind) >= 0;
        const int before = CurrentSlot(0).paneCount;
        // Kind k sits on Ctrl+F(k+1), so kind 3 is toggled by Ctrl+F4. The function keys' codes
        // are consecutive.
        Press({VK_CONTROL, static_cast<WORD>(VK_F1 + kind)});
        const bool has = FindIndicatorPane(kind) >= 0;
        char what[112];
        snprintf(what, sizeof what, "Ctrl+F%d toggles the pane of kind %d (%d -> %d panes), its item follows", kind + 1,
                 kind, before, CurrentSlot(0).paneCount);
        // The pane's presence must have flipped and the menu's check must agree with the new
        // state; a stale check mark fails even when the pane itself is right.
        Check(has != had && Checked(kPaneKindCommands[kind]) == has, what);
    }
    SaveScreenshot(out + "\\01-after-ctrl-f-keys.bmp");
    Note("panes after Ctrl+F1..F12: %d", CurrentSlot(0).paneCount);
}

// Filled by the thread that plays the hand and read by the program's thread, which polls done
// while it handles messages. shown is set by ShootAndClose before done, and is read after the
// join.
struct PopupVisit {
    bool shown = false;
    bool done = false;
};

// While the pop-up's own loop runs in the driver's thread: the indicator
// submenu pointed at, a picture, out.
void WalkChartPopup(PopupVisit* visit, std::string firstShot, std::string submenuShot)
{
    // Stays null if no menu window turns up in time. The pictures are then skipped, but the menus
    // are still closed and done is still set, because the program's thread is waiting for it.
    HWND window = nullptr;
    HandWaitUntil([&] { return (window = VisibleMenuWindow()) != nullptr; });
    if (window) {
        ShootMenu(window, firstShot);
        HMENU menu = MenuOfWindow(window);
        // The position is found by comparing submenu handles, so the test does not depend on the
        // item's text or on its place in the pop-up.
        int indicators = -1;
        for (int position = 0; position < GetMenuItemCount(menu); ++position)
            if (GetSubMenu(menu, position) == g_frameWindows.chartIndicatorMenu) indicators = position;
        HWND sub = HandOpenSubmenu(window, indicators);
        Check(sub != nullptr, "the indicator item opens its submenu");
        if (sub) ShootMenu(sub, submenuShot);
    }
    // The pop-up's loop holds the program's thread until the menu is gone, so the menus are closed
    // before done is reported.
    HandCloseMenus();
    visit->done = true;
}

void CheckRightClick(HWND frame, const std::string& out)
{
    SwitchScreenPattern(0, 1);
    Focus(frame);
    const PaneGeometry* candles = PaneOf(*SlotView(0), 0);
    if (!candles) {
        Check(false, "the candle pane is laid out");
        return;
    }
    PopupVisit visit;
    // The hand has to be running before the click: once the pop-up is open, its loop keeps this
    // thread busy and nothing here could close it. The thread takes a pointer to visit, so it is
    // joined before visit goes out of scope.
    std::thread hand(WalkChartPopup, &visit, out + "\\02-chart-popup.bmp", out + "\\03-candle-options.bmp");
    ClickAt(CentreOf(frame, candles->plotRect), true);
    RunProgramUntil([&] { return visit.done; });
    hand.join();
    RunProgramUntilIdle();
    Check(g_frame.selectedSlot == 0 && g_frame.selectedPane == 0, "the right click selected the candle pane");
    const int items = GetMenuItemCount(g_frameWindows.chartIndicatorMenu);
    Note("chart pop-up's indicator submenu: %d items", items);
    // The count is taken after the pop-up has closed, when the submenu still holds what it was
    // filled with. The sum is 39, its last term being 14 options and 4 separators.
    Check(items == 20 + 1 + 18, "the candle pane's 14 option items and 4 separators follow the 20 items");
}

void ShootAndClose(PopupVisit* visit, std::string shot)
{
    HWND window = nullptr;
    if (HandWaitUntil([&] { return (window = VisibleMenuWindow()) != nullptr; })) ShootMenu(window, shot);
    // HandCloseMenus stands first in the condition so that it runs even when no window was found;
    // shown then needs both a seen window and a successful close.
    visit->shown = HandCloseMenus() && window;
    visit->done = true;
}

// Writes a line straight into record 0 and opens its pop-up by a direct call, without a right
// click. The selected line, chart and pane are therefore set by hand beforehand.
void CheckTrendLinePopup(HWND frame, const std::string& out)
{
    SwitchScreenPattern(0, 1);
    Focus(frame);
    TrendLineRecord& line = g_trendLines->records[0];
    line = TrendLineRecord{};
    line.code = CurrentSlot(0).code;
    line.paneKind = kPaneVolume;
    line.date1 = line.date2 = PackDate(2026, 9, 1);
    line.value1 = 100;
    line.value2 = 200;
    line.alertKind = 3;
    line.notify = 1;
    // Bits 0 and 2 are set, so the pop-up is shown for a line with some sub-lines on and others
    // off.
    line.subLineMask = 0x5;
    // A count of 1 makes record 0 the whole table, whatever it held before.
    g_trendLines->count = 1;
    g_selectedTrendLine = 0;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = FindIndicatorPane(kPaneVolume);
    const PaneGeometry* volume = PaneOf(*SlotView(0), g_frame.selectedPane);
    if (!volume) {
        Check(false, "the volume pane is laid out");
        return;
    }
    PopupVisit visit;
    // Started ahead of the call below for the same reason as in CheckRightClick: the menu loop
    // runs inside that call.
    std::thread hand(ShootAndClose, &visit, out + "\\04-trendline-popup.bmp");
    TrackTrendLinePopup(CentreOf(frame, volume->plotRect));
    RunProgramUntil([&] { return visit.done; });
    hand.join();
    RunProgramUntilIdle();
    Check(visit.shown, "the trend-line pop-up was shown and closed");
}

// The pane command removes a chart's only pane: the chart is still laid
// out, painted, hit by a right click and menued; the command brings it back.
void CheckChartWithoutPanes(HWND frame, const std::string& out)
{
    ScreenPattern& pattern = g_settings.screenPatterns[0];
    pattern.chartCount = 1;
    pattern.slots[0].paneCount = 1;
    pattern.slots[0].paneKinds[0] = kPaneRsi;
    SwitchScreenPattern(0, 1);
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    Focus(frame);
    // Kind k is on Ctrl+F(k+1), which makes this the key of the RSI pane set up above.
    Press({VK_CONTROL, VK_F4});
    Check(CurrentSlot(0).paneCount == 0 && g_frame.selectedPane == -1, "Ctrl+F4 removed the chart's only pane");
    ShotAfterRedraw(out, "05-no-panes.bmp", frame);
    PopupVisit visit;
    std::thread hand(ShootAndClose, &visit, out + "\\06-no-panes-popup.bmp");
    // With no panes there is no plot rectangle to aim at, so the click goes to the centre of the
    // chart's own rectangle.
    ClickAt(CentreOf(frame, g_frame.slots[0].chartRect), true);
    RunProgramUntil([&] { return visit.done; });
    hand.join();
    RunProgramUntilIdle();
    Note("after the right click: slot %d, pane %d of %d", g_frame.selectedSlot, g_frame.selectedPane,
         CurrentSlot(0).paneCount);
    Check(IsWindow(frame) && Grayed(ID_PANE_DELETE) && Grayed(ID_EDIT_NEW_MEMO) && !Grayed(ID_PANE_ADD_RSI),
          "a chart without panes: no pane to delete or to write on, the pane items usable");
    // The keys must reach the main window again after the pop-up has been open.
    Focus(frame);
    Press({VK_CONTROL, VK_F4});
    Check(CurrentSlot(0).paneCount == 1 && CurrentSlot(0).paneKinds[0] == kPaneRsi && Checked(ID_PANE_ADD_RSI),
          "Ctrl+F4 brought the pane back");
}

// Three charts of twelve panes each, of two stocks.
void MakeFullPattern(ScreenPattern* pattern, PackedStockCode first, PackedStockCode second)
{
    pattern->chartCount = kMaxChartsPerPattern;
    for (int slot = 0; slot < kMaxChartsPerPattern; ++slot) {
        ChartSlot& chart = pattern->slots[slot];
        chart = ChartSlot{};
        // The middle chart shows the second stock and the outer two the first. With the slot
        // number as the period, the three charts are daily, weekly and monthly.
        chart.code = slot == 1 ? second : first;
        chart.period = slot;
        chart.scrollPos = -1;
        chart.barWidth = 5;
        chart.paneCount = kMaxPanesPerChart;
        for (int pane = 0; pane < kMaxPanesPerChart; ++pane) {
            chart.paneKinds[pane] = pane;
            chart.paneOptions[pane] = 1;
        }
    }
}

template <typename Step>
double MicrosecondsPerRun(int runs, Step step)
{
    // Gives the mean over all runs, so runs must be above zero. The step receives its run number,
    // which lets the pattern switch below alternate.
    const Clock::time_point start = Clock::now();
    for (int run = 0; run < runs; ++run) step(run);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

}  // namespace

// The menu work under Wine, in one run: UpdateMenus per call with the
// default chart and with three charts of twelve panes, RebuildGroupMenus
// with every operand and 124 manual groups, and an unforced switch between
// two three-chart patterns. Figures only; nothing is asserted of them.
int RunMenuBench(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    const PackedStockCode first = g_stockTable->records[5].info.code, second = g_stockTable->records[6].info.code;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    // Measured before the patterns are filled, as this figure is the baseline that the later ratio
    // divides by.
    const double plain = MicrosecondsPerRun(500, [](int) { UpdateMenus(); });
    MakeFullPattern(&g_settings.screenPatterns[0], first, second);
    MakeFullPattern(&g_settings.screenPatterns[1], second, first);
    // The second argument forces the switch, so the slots just written are taken up even if
    // pattern 0 is already the current one.
    SwitchScreenPattern(0, 1);
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    const double full = MicrosecondsPerRun(500, [](int) { UpdateMenus(); });
    for (StockGroup& group : g_groupTable->groups) group.automatic = 0;
    const double groups = MicrosecondsPerRun(20, [](int) { RebuildGroupMenus(); });
    Note("sort keys %d, group items %d", g_runtimeMenus.sortKeyCount, g_runtimeMenus.groupCount);
    // Pattern 0 is current here, so run 0 goes to 1, run 1 back to 0 and so on: each of the 20
    // runs changes the pattern, even unforced.
    const double switching = MicrosecondsPerRun(20, [](int run) { SwitchScreenPattern(1 - run % 2, 0); });
    Note("update-menus-us default %.1f, three-charts-of-twelve-panes %.1f (ratio %.2f)", plain, full, full / plain);
    Note("rebuild-group-menus-us %.1f (%.1f update-menus)", groups, groups / full);
    Note("pattern-switch-ms %.2f (%.1f update-menus)", switching / 1000.0, switching / full);
    Check(g_runtimeMenus.groupCount == kGroupCount, "every group was a manual one");
    return Finish();
}

// The order matters. CheckPaneKeys alters the panes of pattern 1, so the patterns are set up anew
// before the tests that look for the candle and volume panes. CheckChartWithoutPanes comes last
// because it cuts that pattern to a single chart.
int RunMenus(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string data = argv[2], out = argv[3];
    HWND frame = StartProgramPlaced(data.c_str());
    if (!frame) return Finish();
    const PackedStockCode code = g_stockTable->records[5].info.code;
    SetUpPatterns(code);
    CheckPatternKeys(frame, code);
    CheckPeriodKeys(frame);
    CheckPaneKeys(frame, out);
    SetUpPatterns(code);
    CheckRightClick(frame, out);
    CheckTrendLinePopup(frame, out);
    CheckChartWithoutPanes(frame, out);
    return Finish();
}
