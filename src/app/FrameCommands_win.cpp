/*
 * Turns the main window's command ids into actions. OnFrameCommand looks the id up in
 * kCommandRows, RunRow applies the row's flags and calls its handler, and UpdateMenus then brings
 * the menus up to date. ApplyCommandMenuStates reads the same table, whose rule functions give an
 * item's enabled and checked state, so action and menu state of an id stay in one row. The
 * handlers mostly forward to other modules and take their target from the selection in g_frame.
 * Ids of the run-time ranges are offsets into g_runtimeMenus or bit numbers, limited by
 * LiveRangeItems.
 */
#include "app/FrameCommands_win.h"

#include "app/ChartCommands.h"
#include "app/ChartSlots.h"
#include "app/DataCommandDialogs_win.h"
#include "app/DataCommands.h"
#include "app/ForecastDrag.h"
#include "app/FrameDisplay.h"
#include "app/FrameGroups.h"
#include "app/FrameState.h"
#include "app/FrameFonts_win.h"
#include "app/FrameView.h"
#include "app/FrameWindowTexts.h"
#include "app/FrameWindows_win.h"
#include "app/GroupCommands_win.h"
#include "app/GroupMoveCopyDialog_win.h"
#include "app/GroupSettingsDialog_win.h"
#include "app/IndicatorSheet_win.h"
#include "app/MemoCommands_win.h"
#include "app/MenuState_win.h"
#include "app/PatternCommands.h"
#include "app/PrintChart_win.h"
#include "app/QuotePage.h"
#include "app/RealtimeSettingsDialog_win.h"
#include "app/Recalculation.h"
#include "app/ScreenPatternFile_win.h"
#include "app/SettingsPackageCommand_win.h"
#include "app/SignalFileEditor_win.h"
#include "app/SmallDialogs_win.h"
#include "app/StartupState_win.h"
#include "app/StockLists_win.h"
#include "app/StockSheetWindow_win.h"
#include "app/StockSheets.h"
#include "app/TessaroCommands_win.h"
#include "app/TimeBackMode.h"
#include "chart/ChartLayout.h"
#include "chart/Memos.h"
#include "chart/PaletteDialog_win.h"
#include "chart/PriceScale.h"
#include "chart/SharedGdi_win.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLineCommandsTexts.h"
#include "chart/TrendLineValueDialog_win.h"
#include "chart/TrendLines.h"
#include "chart/ValueWindow_win.h"
#include "online/AutoOrderWindow.h"
#include "online/HistoryFeed.h"
#include "online/NetDiagnosis_win.h"
#include "online/OnlineUpdate.h"
#include "online/RealtimeFeed.h"
#include "online/RssLink.h"
#include "online/RssOrders.h"
#include "online/RssReceive.h"
#include "online/StockMasterTools.h"
#include "platform/CommandTable_win.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "simulator/BacktestRun_win.h"
#include "simulator/ScenarioEditor_win.h"
#include "stockdb/BackupRun.h"
#include "stockdb/ImportStockInfo_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/TextExportCommands_win.h"

#include <shellapi.h>

#include <cstdio>
#include <iterator>


namespace {

// The help menu's pages.
constexpr char kMakerSiteAddress[] = "https://lantry.example/";
constexpr char kSupportPageAddress[] = "https://lantry.example/velmora22/support/";
constexpr char kUpdatePageAddress[] = "https://lantry.example/velmora22/update/";

void OpenWithShell(const char* address)
{
    // The address is held in code page 932 and widened for the call; the temporary string lives
    // until ShellExecuteW returns.
    ShellExecuteW(nullptr, L"open", WideFromCp932(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
// The help pages, the quote pages and the backup folder open through this pointer. It is never
// null, since SetShellOpener puts OpenWithShell back when it is given null.
ShellOpener s_shellOpener = OpenWithShell;
// True while a kCommandLong handler runs. Such a handler can pump messages, so RunRow may be
// entered again before the first call has returned.
bool s_longCommandRunning = false;
// May be null. RunRow calls it just before the beep when it turns a second long command away.
LongCommandRefusalObserver s_longCommandRefusalObserver = nullptr;

// --- Small pieces ------------------------------------------------------------

struct WindowSize {
    int command;
    int width;
    int height;
};
// SizeWindow looks sizes up here by id. The command row covers the whole span from
// ID_PATTERN_SIZE_1920 to ID_PATTERN_SIZE_1280, so an id in that span without an entry here would
// be accepted and change nothing.
constexpr WindowSize kWindowSizes[] = {
    {ID_PATTERN_SIZE_1920, 1920, 1080}, {ID_PATTERN_SIZE_1600, 1600, 1200}, {ID_PATTERN_SIZE_1280, 1280, 720}};

// Ties a display command to the function that flips it, so that FlipDisplaySwitch can serve all of
// these commands as one handler.
struct DisplaySwitch {
    int command;
    void (*toggle)();
    bool (*isOn)();
};
// A new switch needs an entry here as well as a row in kCommandRows: with the row alone,
// FlipDisplaySwitch finds no match and the command does nothing.
constexpr DisplaySwitch kDisplaySwitches[] = {
    {ID_VIEW_GROUP_LIST, ToggleGroupList, nullptr},
    {ID_VIEW_GUIDE_LINES, ToggleGuideLines, nullptr},
    {ID_VIEW_SPLIT_ADJUSTED, ToggleSplitAdjusted, nullptr},
    {ID_VIEW_WEEK_SEPARATORS, ToggleWeekSeparators, nullptr},
    {ID_VIEW_TICK_GRID, ToggleTickGrid, nullptr},
    {ID_VIEW_FULL_LINE_RANGE, ToggleFullLineRange, nullptr},
    {ID_VIEW_SHORT_NAMES, ToggleShortNames, nullptr},
    {ID_VIEW_AVERAGE_LINES, ToggleAverageLines, nullptr},
    {ID_VIEW_AVERAGE_VALUES, ToggleAverageValues, nullptr},
    {ID_VIEW_EXIT_PROFIT, ToggleExitProfit, nullptr},
};

// The wait cursor around a long step.
template <typename Step>
void WithWaitCursor(Step step)
{
    // SetCursor returns the cursor shown until now, or null when there was none; in that case the
    // arrow is set after the step.
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    step();
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
}

// Stands in rows whose ids the main window accepts without acting. OnFrameCommand still returns 1
// for them, which it would not do if the rows were left out.
void Nothing(int) {}

// --- Handlers -----------------------------------------------------------------

void SwitchPattern(int id) { WithWaitCursor([id] { SwitchScreenPattern(id - ID_PATTERN_FIRST, 0); }); }
void CopyPattern(int id) { CopyScreenPattern(id - ID_PATTERN_COPY_FIRST); }
void SavePatterns(int) { SaveScreenPatternFile(); }
void LoadPatterns(int) { LoadScreenPatternFile(); }
// The wait cursor is set here because the row carries only kCommandLong. The row has no
// kCommandNotInTimeBack either: the same command leaves the mode, so refusing it there would lock
// the user in.
void TimeBack(int) { WithWaitCursor(ToggleTimeBackMode); }
// The value window and the value panel: each switches the other off.
void ValueWindowSwitch(int) { ToggleValueWindow(); }
void ValuePanelSwitch(int) { ToggleValuePanel(); }

void EraseForecast(int)
{
    // Escape is an accelerator: in the search box it closes the box.
    if (g_frame.searchBoxShown) {
        HideSearchBox();
    } else {
        EraseForecastCandle();
    }
}

void SizeWindow(int id)
{
    for (const WindowSize& size : kWindowSizes)
        if (size.command == id) ResizeFrame(size.width, size.height);
}

void FlipDisplaySwitch(int id)
{
    for (const DisplaySwitch& entry : kDisplaySwitches)
        if (entry.command == id) entry.toggle();
}

// The row's kCommandWaits has already set the wait cursor. This inner call therefore finds the
// wait cursor as the previous one and puts that back, and the outer call in RunRow restores the
// cursor from before the command. The stock-info and reload handlers below nest in the same way.
void DownloadPrices(int) { WithWaitCursor(RunOnlineUpdate); }
void RssReceive(int) { ToggleRssReceive(); }
void RealtimeFeed(int) { ToggleRealtimeFeed(); }
void AutoHistory(int) { ToggleAutoHistoryFetch(); }
void ReloadBrokerHistory(int) { RestartAutoHistoryFetch(); }
// A right press on a stock list shows its row's stock in the chart first.
void FetchPastPricesOfStock(int)
{
    // The code is taken from the selected chart and not from a list row, so without a shown chart
    // nothing is fetched.
    if (IsShownSlot(g_frame.selectedSlot)) FetchFullHistoryOfStock(CurrentSlot(g_frame.selectedSlot).code);
}
void RssSettings(int) { OpenRssSettingsDialog(); }
void AutoOrderSwitch(int) { OpenAutoOrderSwitchDialog(); }
void AutoOrderStatus(int) { ShowAutoOrderWindow(); }
void DownloadStockInfo(int) { WithWaitCursor(UpdateStockInfoFromLantry); }
void ReloadThreeMonths(int) { WithWaitCursor(UpdateFromThreeMonthsAgo); }
void ReloadAllPrices(int) { WithWaitCursor(UpdateFromTwentyYearsAgo); }

// Data maintenance, backups and the text tools of the file menu.
void RemoveBadRecords(int) { RemoveFutureRecordsCommand(); }
void DeleteDate(int) { DeleteRecordsOfDateMenuCommand(); }
void FindGaps(int) { FindDailyGapsCommand(); }
void CreateStockMaster(int) { CreateStockMasterFromPriceList(); }
void ApplyStockInfoFile(int) { ImportStockInfoFile(GetModuleHandleW(nullptr), GetMainWindowRef()); }
void ExportSplits(int) { ExportSplitListText(); }
void ImportSplits(int) { ImportSplitListText(); }
void ExportMaster(int) { ExportStockMasterText(); }
void ImportMaster(int) { ImportStockMasterText(); }
void Backup(int) { BackupCommand(); }
void ShowBackups(int)
{
    // The folder goes through the same replaceable opener as the web pages; a false result is
    // answered with the refusal beep.
    if (!OpenBackupFolder(s_shellOpener)) BeepRefusal();
}
void Restore(int) { RestoreFromBackupMenuCommand(); }

void Undo(int) { UndoLastDelete(); }
void DeleteSelected(int) { DeleteSelectedMemosAndLines(); }
void NewTrendLine(int)
{
    ToggleNewTrendLineMode();
    // Comes after the toggle, so that the crosshair is refreshed with the new mode already in
    // force.
    FrameDisplayRefreshCrosshair();
}
void ClearAll(int)
{
    // MB_DEFBUTTON2 puts the focus on No, so pressing Enter at once clears nothing; only an
    // explicit Yes goes on.
    const int answer = ShowMessageText(GetMainWindowRef(), kTextClearAllQuestion, kTextClearAllCaption,
                                       kMsgYesNo | kMsgIconQuestion | MB_DEFBUTTON2);
    if (answer == kAnswerYes) ClearAllMemosAndTrendLines();
}

void NewMemo(int) { NewMemoCommand(); }
void NewSheet(int) { OpenNewSheet(); }
void OpenSheetFile(int) { OpenSheetFileDialog(); }
void OpenAnyFile(int) { OpenAnyFileDialog(); }
// The back-test and the scenario editor; the charts are drawn again and
// recomputed whatever the dialogs decided.
void Backtest(int)
{
    StartBacktest(g_frameWindows.frame);
    RedrawAllCharts();
    RecomputeAllChartIndicators();
}
void EditScenarios(int)
{
    RunScenarioEditor(g_frameWindows.frame);
    RedrawAllCharts();
    RecomputeAllChartIndicators();
}
// The exit asks the stock sheets first, as the window's close does.
void ExitProgram(int) { HandleFrameCloseRequest(g_frameWindows.frame, CloseSheetsForExit); }
void EditMemoText(int) { EditSelectedMemoCommand(); }
void MemoArrow(int) { ToggleMemoArrowCommand(); }
void MemoDefaultSize(int) { MemoDefaultSizeCommand(); }
void MemoPreset(int id)
{
    if (id == ID_MEMO_PRESET_FIRST) MemoPreset1Command();
    if (id == ID_MEMO_PRESET_2) MemoPreset2Command();
    if (id == ID_MEMO_PRESET_3) MemoPreset3Command();
}
void MemoFont(int) { ChooseMemoFontCommand(); }
void MemoFontReset(int) { ResetMemoFontCommand(); }
// The chart font: every window that draws with the shared fonts takes the
// new face at its sizes, and the charts are laid out and drawn again.
void ChartFont(int)
{
    // A false result, when no new font was taken, skips the new layout and drawing altogether.
    if (ChooseProgramFont()) ApplyFontSizes(-1, -1, -1, 1);
}
void ChartFontReset(int)
{
    if (ResetProgramFont()) ApplyFontSizes(-1, -1, -1, 1);
}

void AddChartCommand(int) { AddChart(); }
void DeleteChartCommand(int) { DeleteSelectedChart(); }
// The width is looked up by id and not calculated from it, as ID_CHART_WIDTH_1 stands in a row
// apart from the other nine. The third command has index 2 in the list and gives 2 * 2 + 1 = 5.
void BarWidth(int id) { SetSelectedBarWidth(BarWidthOfCommand(id)); }
// Widths are odd numbers from 1 to 19, so a step of 2 leads from one offered width to the next and
// the check mark of WidthCheck finds a match again.
void Narrower(int) { StepSelectedBarWidth(-2); }
void Wider(int) { StepSelectedBarWidth(2); }
void PaneToTop(int) { MoveSelectedPane(PaneMove::ToTop); }
void PaneUp(int) { MoveSelectedPane(PaneMove::Up); }
void PaneDown(int) { MoveSelectedPane(PaneMove::Down); }
void PaneToBottom(int) { MoveSelectedPane(PaneMove::ToBottom); }
void DeletePaneCommand(int) { DeletePane(); }
// The offset from ID_CHART_DAILY is used as the period itself, so the ids from ID_CHART_DAILY to
// ID_CHART_MONTHLY must stay consecutive and in the order of the period numbers. PeriodCheck
// relies on the same order.
void ChartPeriod(int id) { SetChartPeriod(g_frame.selectedSlot, id - ID_CHART_DAILY); }
// The pane rows in the table span ranges of ids. Each id inside them needs its place in
// kPaneKindCommands, otherwise the kind passed on here is -1.
void AddPane(int id) { AddIndicatorPane(PaneKindOfCommand(id)); }

void Palette(int)
{
    // The charts are drawn again however the dialog was closed, as its outcome is not asked for.
    OpenPaletteDialog();
    RedrawAllCharts();
}
void Recalculate(int)
{
    // Acts only when one of the two marks is set, the same marks that KeepMarksOfUnsavedTables
    // leaves for the next start. With both clear the command is accepted but does no work.
    if (g_settings.recalculationNeeded || g_settings.scenarioStale) RecalculateAllAndReextract();
}
void NoticeBeep(int) { ToggleNoticeBeep(); }
void IndicatorParameters(int) { RunIndicatorParameterSheet(); }
void PaneHeights(int) { RunPaneHeightDialog(); }
void FontSizes(int) { RunFontSizeDialog(); }
void RenamePattern(int) { RunPatternRenameDialog(); }
void GroupMoveCopy(int) { RunGroupMoveCopyDialog(); }
void GroupSettings(int) { OpenGroupSettings(); }
void SignalFileEditor(int) { OpenSignalFileEditor(); }
// One handler serves both rows: descending passes 1, and any other id passes 0 for ascending.
void GroupSortOrder(int id) { SetFocusedGroupSortOrder(id == ID_GROUP_SORT_DESCENDING ? 1 : 0); }
void GroupRemoveStock(int) { RemoveSelectedStockFromGroup(); }
void GroupClear(int) { ClearFocusedGroup(); }
void GroupCopyCodes(int) { CopyFocusedGroupToClipboard(); }
void GroupImport(int) { ImportGroupFromTextFile(); }
void GroupReextract(int) { PurgeGroupsAndRefreshLists(); }
void AddToItsGroup(int) { AddPanelStockToItsGroup(); }
void TidyTrendLines(int) { RunTrendLineTidyDialog(); }
void RealtimeSettings(int) { OpenRealtimeSettingsDialog(); }
void EnteredWindowSize(int) { RunScreenSizeCommand(); }
void SnapToPrice(int) { ToggleSnapToPrice(); }
void ThickLines(int)
{
    // Written as 0 or 1 whatever nonzero value was stored; the redraw makes the charts on screen
    // take the new thickness.
    g_settings.thickChartLines = g_settings.thickChartLines ? 0 : 1;
    RedrawAllCharts();
}

void OpenHelpPage(int id)
{
    // The update page is the fallback for every id but the first two, so another help page needs
    // its own branch here besides its table row.
    const char* address = id == ID_HELP_MAKER_SITE ? kMakerSiteAddress
                          : id == ID_HELP_SUPPORT_PAGE ? kSupportPageAddress
                                                       : kUpdatePageAddress;
    s_shellOpener(address);
}
// The outside quote page of a stock; a code that makes no sound address opens nothing.
void OpenQuotePageA(PackedStockCode code)
{
    char address[kQuotePageAddressBytes];
    // The buffer is used only when the builder reports success, so a half-built address never
    // reaches the opener.
    if (BuildQuotePageAddress(code, address)) s_shellOpener(address);
}
void ChartQuotePage(int)
{
    if (IsShownSlot(g_frame.selectedSlot)) OpenQuotePageA(CurrentSlot(g_frame.selectedSlot).code);
}
// The stock selected in the selected chart's group list; none selected is
// the list's -1, which no stock code equals.
void GroupQuotePage(int)
{
    const int slot = g_frame.selectedSlot;
    // Both the slot and its list window are tested first, because the slot number is used as an
    // index into stockLists.
    if (!IsShownSlot(slot) || !g_frameWindows.stockLists[slot]) return;
    // LB_GETCURSEL gives LB_ERR, which is -1, when no row is selected.
    const int row = static_cast<int>(SendMessageW(g_frameWindows.stockLists[slot], LB_GETCURSEL, 0, 0));
    const int group = CurrentSlot(slot).group;
    // The row is also held against the group's member count, since the list box keeps rows of its
    // own and the group can hold fewer. Any row outside goes on as the code -1, for which no
    // address is built.
    OpenQuotePageA(row >= 0 && row < FrameGroupMemberCount(group) ? FrameGroupMember(group, row)
                                                                  : static_cast<PackedStockCode>(-1));
}
void PageSetup(int) { OpenPageSetup(); }
void Print(int) { PrintChart(); }
void CopyPicture(int) { CopyChartToClipboard(); }

void NetDiagnosis(int) { OpenNetDiagDialog(); }

void About(int)
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SPLASH), g_frameWindows.frame, VersionDlgProc, 0);
}

// Trend-line pop-up.
void LineLock(int) { ToggleTrendLineLock(); }
void LineWatch(int id)
{
    // Lower is 1, upper 2, date 3, and anything else 0 for no watch. WatchCheck repeats this
    // mapping to set the check mark, so the two must change together or the menu marks the wrong
    // item.
    const int32_t kind = id == ID_LINE_WATCH_UPPER ? 2 : id == ID_LINE_WATCH_LOWER ? 1 : id == ID_LINE_WATCH_DATE ? 3 : 0;
    SetTrendLineAlertKind(PickedTrendLine(), kind);
}
void LineNotify(int) { ToggleTrendLineNotify(); }
void LineLabel(int id)
{
    // Both sides is 0, the fallback, while right is 1, left 2 and none 3. LabelCheck holds the
    // same mapping and must follow any change made here.
    const int32_t side = id == ID_LINE_LABEL_RIGHT ? 1 : id == ID_LINE_LABEL_LEFT ? 2 : id == ID_LINE_LABEL_NONE ? 3 : 0;
    SetLineValueLabelSide(side);
}
// The three width ids must be consecutive: ID_LINE_WIDTH_1 gives 1 and ID_LINE_WIDTH_3 gives 3.
// LineWidthCheck compares the pen width by the same sum.
void LineWidth(int id) { SetTrendLineWidth(id - ID_LINE_WIDTH_1 + 1); }

// The range comes from the pane of the selected chart that shows the
// line's kind (candles and Ichimoku share their lines).
TrendLineValueRange PickedLineRange(const TrendLineRecord& line)
{
    // Both stay 0 when no chart is shown or no pane fits the line, and ComputeTrendLineValueRange
    // then gets 0 and 0 as the pane's range.
    int32_t paneMin = 0, paneMax = 0;
    const int slot = g_frame.selectedSlot;
    if (IsShownSlot(slot) && SlotView(slot)) {
        int pane = FindIndicatorPane(line.paneKind);
        // Candles are kind 0 and Ichimoku kind 1, so 1 - kind names the other of the two. A line
        // drawn on candles thus finds its range in an Ichimoku pane when the chart has no candle
        // pane.
        if (pane < 0 && line.paneKind <= kPaneIchimoku) pane = FindIndicatorPane(1 - line.paneKind);
        // A negative pane is never passed to PaneOf, and a null geometry leaves the range at 0 and
        // 0.
        if (const PaneGeometry* geometry = pane >= 0 ? PaneOf(*SlotView(slot), pane) : nullptr) {
            paneMin = geometry->minValue;
            paneMax = geometry->maxValue;
        }
    }
    return ComputeTrendLineValueRange(line.paneKind, paneMin, paneMax);
}

void LineValue(int)
{
    const int32_t index = PickedTrendLine();
    // No line picked means no record to edit, and the index below would be negative.
    if (index < 0) return;
    // Typed in the values of the selected chart's pane, as its range is.
    const int slot = g_frame.selectedSlot;
    // This rewrites the record in the table itself, and it has to come before the copy below: the
    // value offered in the dialog and the range beside it are then in the same unit.
    if (IsShownSlot(slot) && SlotView(slot))
        ExpressLineInPaneUnit(&g_trendLines->records[index], PaneVolumeUnit(CurrentSlot(slot), *SlotView(slot)));
    // A copy and not a reference, because the table can change while the dialog is open.
    const TrendLineRecord line = g_trendLines->records[index];
    int32_t value = line.value1;
    // The value starts as the line's present one, and any result but 1 leaves the line without a
    // new value.
    if (RunTrendLineValueDialog(g_frameWindows.frame, PickedLineRange(line), line.value1, &value) != 1) return;
    // The dialog's loop may have changed the table: the line is looked up again.
    if (PickedTrendLine() == index) ApplyTrendLineValue(value);
}

// The ladder items: a rung of either side, or its exit or stop role.
void LineLadder(int id)
{
    // Each side owns three consecutive ids in the order rung, exit, stop, the buy side first. The
    // fifth id has offset 4: it lies past ID_LINE_LADDER_BUY_STOP, so the side is 2, and 4 % 3 = 1
    // makes it the role -1. The third id has offset 2 and gives side 1 with role -2.
    const int32_t side = id <= ID_LINE_LADDER_BUY_STOP ? 1 : 2;
    const int step = (id - ID_LINE_LADDER_BUY) % 3;
    if (step == 0) TessaroRungCommand(side);
    else TessaroRoleCommand(side, step == 1 ? -1 : -2);
}
void LineLadderClear(int) { TessaroClearCommand(); }

// Run-time ranges.
int SortKeyCount() { return g_runtimeMenus.sortKeyCount; }
int GroupCount() { return g_runtimeMenus.groupCount; }
// One item for each bit of the options word. The row reserves 100 ids, so offsets 32 to 99 are no
// command.
int PaneOptionCount() { return 32; }
// The line's mask has 32 bits too, while its row reserves 1000 ids; offsets from 32 on are no
// command.
int SubLineCount() { return 32; }
void SortKeyItem(int id)
{
    // The offset is not tested here. The handler relies on OnFrameCommand having found the row
    // through LiveRangeItems, which limits this range to sortKeyCount.
    SetFocusedGroupSortKey(g_runtimeMenus.sortKeys[id - ID_RANGE_SORT_KEY]);
}
void GroupItem(int id)
{
    // Two id ranges lead to one table of groups: offset 3 in either range means groups[3], and the
    // range itself tells whether the stock comes from the chart or from the list. The chart range
    // lies above the list range, so one comparison is enough.
    const bool fromChart = id >= ID_RANGE_GROUP_FROM_CHART;
    const int offset = id - (fromChart ? ID_RANGE_GROUP_FROM_CHART : ID_RANGE_GROUP_FROM_LIST);
    AddFocusedStockToGroup(g_runtimeMenus.groups[offset], fromChart);
}
void PaneOption(int id)
{
    // Only a bit the menu offered for the pane still selected.
    if (IsPaneOptionItemLive(id - ID_RANGE_PANE_OPTION)) FlipSelectedPaneOption(id - ID_RANGE_PANE_OPTION);
}
void SubLine(int id)
{
    // The same test as for pane options: a bit that the menu did not offer, or that no longer
    // fits, is ignored.
    if (IsSubLineItemLive(id - ID_RANGE_LINE_SUBLINE)) FlipTrendLineSubLine(id - ID_RANGE_LINE_SUBLINE);
}

// --- Menu-state rules --------------------------------------------------------------

MenuItemState Enabled(bool on) { return {on, false}; }
MenuItemState PatternCheck(int id) { return {true, id - ID_PATTERN_FIRST == g_settings.currentPattern}; }
// Concerns the menu item only. What keeps the command from running in time-back mode is the row's
// kCommandNotInTimeBack flag, tested in OnFrameCommand, so a row normally needs both.
MenuItemState NotInTimeBack(int) { return Enabled(!IsTimeBackModeOn()); }
MenuItemState TimeBackCheck(int) { return {true, IsTimeBackModeOn()}; }
MenuItemState ValueWindowCheck(int) { return {true, g_settings.valueWindowShown != 0}; }
MenuItemState ValuePanelCheck(int) { return {true, g_settings.detailListShown != 0}; }
MenuItemState CanAdd(int) { return Enabled(CanAddChart()); }
MenuItemState CanDelete(int) { return Enabled(CanDeleteSelectedChart()); }
MenuItemState ChartSelected(int) { return Enabled(IsShownSlot(g_frame.selectedSlot)); }
MenuItemState PeriodCheck(int id)
{
    const bool shown = IsShownSlot(g_frame.selectedSlot);
    // The slot is read only when it is shown; without a selected chart the item is grey and
    // carries no check mark.
    return {shown, shown && CurrentSlot(g_frame.selectedSlot).period == id - ID_CHART_DAILY};
}
MenuItemState PaneKindCheck(int id)
{
    // The check mark says that the selected chart already has a pane of this kind.
    return {IsShownSlot(g_frame.selectedSlot), FindIndicatorPane(PaneKindOfCommand(id)) >= 0};
}
MenuItemState WidthCheck(int id)
{
    const bool shown = IsShownSlot(g_frame.selectedSlot);
    return {shown, shown && CurrentSlot(g_frame.selectedSlot).barWidth == BarWidthOfCommand(id)};
}
MenuItemState CanNarrow(int)
{
    // Width 3 can still go down to 1, the narrowest; at 1 the item turns grey.
    return Enabled(IsShownSlot(g_frame.selectedSlot) && CurrentSlot(g_frame.selectedSlot).barWidth >= 3);
}
MenuItemState CanWiden(int)
{
    // Width 17 can still go up to 19, the widest; at 19 the item turns grey.
    return Enabled(IsShownSlot(g_frame.selectedSlot) && CurrentSlot(g_frame.selectedSlot).barWidth <= 17);
}
MenuItemState CanMoveUp(int) { return Enabled(CanMoveSelectedPane(PaneMove::Up)); }
MenuItemState CanMoveDown(int) { return Enabled(CanMoveSelectedPane(PaneMove::Down)); }
MenuItemState CanDeleteThePane(int) { return Enabled(CanDeletePane()); }
MenuItemState CanUndo(int) { return Enabled(CurrentUndoKind() != UndoKind::Nothing); }
MenuItemState NewLineCheck(int) { return {true, IsNewTrendLineMode()}; }
MenuItemState BeepCheck(int) { return {true, g_settings.beepOnNotice != 0}; }
MenuItemState SnapCheck(int) { return {true, g_settings.snapLinesToTicks != 0}; }
MenuItemState ThickCheck(int) { return {true, g_settings.thickChartLines != 0}; }
// The base of the trend-line rules: without a picked line the item is grey and unchecked, whatever
// the condition says.
MenuItemState LineCheck(bool on) { return {PickedTrendLine() >= 0, PickedTrendLine() >= 0 && on}; }
// Null without a picked line, so the rules test it before reading a field. The pointer leads into
// the line table and is fetched anew at each use instead of being kept.
const TrendLineRecord* Picked() { return PickedTrendLine() >= 0 ? &g_trendLines->records[PickedTrendLine()] : nullptr; }
MenuItemState LockCheck(int) { return LineCheck(Picked() && Picked()->locked); }
MenuItemState WatchCheck(int id)
{
    const int32_t kind = id == ID_LINE_WATCH_UPPER ? 2 : id == ID_LINE_WATCH_LOWER ? 1 : id == ID_LINE_WATCH_DATE ? 3 : 0;
    return LineCheck(Picked() && Picked()->alertKind == kind);
}
MenuItemState NotifyCheck(int) { return LineCheck(Picked() && Picked()->notify); }
MenuItemState LabelCheck(int id)
{
    const int32_t side = id == ID_LINE_LABEL_RIGHT ? 1 : id == ID_LINE_LABEL_LEFT ? 2 : id == ID_LINE_LABEL_NONE ? 3 : 0;
    return LineCheck(Picked() && Picked()->labelSide == side);
}
MenuItemState LineWidthCheck(int id) { return LineCheck(Picked() && Picked()->penWidth == id - ID_LINE_WIDTH_1 + 1); }
// For an item that is enabled with a picked line but has no state to show, so the check mark stays
// off.
MenuItemState LinePicked(int) { return LineCheck(false); }

// kW shows the wait cursor around the handler, kT refuses the command in time-back mode, and kL
// lets only one such command run at a time.
constexpr uint32_t kW = kCommandWaits, kT = kCommandNotInTimeBack, kL = kCommandLong;

// --- The table -------------------------------------------------------------------------

// One row per command or run-time range: ids, handler, menu-state rule and
// flags.
const CommandRow kCommandRows[] = {
    // File menu.
    {ID_FILE_OPEN, ID_FILE_OPEN, OpenAnyFile, nullptr, 0},
    {ID_FILE_SETTINGS_DOWNLOAD, ID_FILE_SETTINGS_DOWNLOAD, DownloadSettingsPackagesCommand, nullptr, 0},
    {ID_FILE_DOWNLOAD_PRICES, ID_FILE_DOWNLOAD_PRICES, DownloadPrices, NotInTimeBack, kW | kT | kL},
    {ID_FILE_DOWNLOAD_STOCK_INFO, ID_FILE_DOWNLOAD_STOCK_INFO, DownloadStockInfo, NotInTimeBack, kW | kT | kL},
    {ID_FILE_RELOAD_3_MONTHS, ID_FILE_RELOAD_3_MONTHS, ReloadThreeMonths, NotInTimeBack, kW | kT | kL},
    {ID_FILE_RELOAD_ALL_PRICES, ID_FILE_RELOAD_ALL_PRICES, ReloadAllPrices, NotInTimeBack, kW | kT | kL},
    {ID_FILE_RELOAD_BROKER_HISTORY, ID_FILE_RELOAD_BROKER_HISTORY, ReloadBrokerHistory, NotInTimeBack, kT},
    {ID_FILE_REMOVE_BAD_RECORDS, ID_FILE_REMOVE_BAD_RECORDS, RemoveBadRecords, NotInTimeBack, kW | kT | kL},
    {ID_FILE_DELETE_DATE, ID_FILE_DELETE_DATE, DeleteDate, NotInTimeBack, kT | kL},
    {ID_FILE_FIND_GAPS, ID_FILE_FIND_GAPS, FindGaps, nullptr, kL},
    {ID_FILE_CREATE_STOCKINF, ID_FILE_CREATE_STOCKINF, CreateStockMaster, NotInTimeBack, kT | kL},
    {ID_FILE_APPLY_STOCKINF, ID_FILE_APPLY_STOCKINF, ApplyStockInfoFile, nullptr, 0},
    {ID_FILE_EXPORT_SPLITS, ID_FILE_EXPORT_SPLITS, ExportSplits, nullptr, 0},
    {ID_FILE_IMPORT_SPLITS, ID_FILE_IMPORT_SPLITS, ImportSplits, nullptr, 0},
    {ID_FILE_EXPORT_MASTER, ID_FILE_EXPORT_MASTER, ExportMaster, nullptr, 0},
    {ID_FILE_IMPORT_MASTER, ID_FILE_IMPORT_MASTER, ImportMaster, nullptr, 0},
    {ID_FILE_BACKUP, ID_FILE_BACKUP, Backup, nullptr, kL},
    {ID_FILE_SHOW_BACKUPS, ID_FILE_SHOW_BACKUPS, ShowBackups, nullptr, 0},
    {ID_FILE_RESTORE, ID_FILE_RESTORE, Restore, NotInTimeBack, kT | kL},
    {ID_FILE_RSS_RECEIVE, ID_FILE_RSS_RECEIVE, RssReceive, nullptr, kT},
    {ID_FILE_RSS_SETTINGS, ID_FILE_RSS_SETTINGS, RssSettings, nullptr, kT},
    {ID_FILE_AUTO_HISTORY, ID_FILE_AUTO_HISTORY, AutoHistory, NotInTimeBack, kT},
    {ID_FILE_REALTIME, ID_FILE_REALTIME, RealtimeFeed, NotInTimeBack, kT},
    {ID_FILE_REALTIME_SETTINGS, ID_FILE_REALTIME_SETTINGS, RealtimeSettings, NotInTimeBack, kT},
    {ID_FILE_AUTO_ORDER_SWITCH, ID_FILE_AUTO_ORDER_SWITCH, AutoOrderSwitch, NotInTimeBack, kT},
    {ID_FILE_AUTO_ORDER_STATUS, ID_FILE_AUTO_ORDER_STATUS, AutoOrderStatus, NotInTimeBack, kT},
    {ID_FILE_PAGE_SETUP, ID_FILE_PAGE_SETUP, PageSetup, nullptr, 0},
    {ID_FILE_PRINT, ID_FILE_PRINT, Print, nullptr, 0},
    {ID_FILE_EXIT, ID_FILE_EXIT, ExitProgram, nullptr, 0},
    // Edit menu.
    {ID_EDIT_UNDO, ID_EDIT_UNDO, Undo, CanUndo, 0},
    {ID_EDIT_REDO, ID_EDIT_REDO, Nothing, nullptr, 0},
    {ID_EDIT_CUT, ID_EDIT_CUT, DeleteSelected, nullptr, 0},
    {ID_EDIT_COPY_PICTURE, ID_EDIT_COPY_PICTURE, CopyPicture, nullptr, 0},
    {ID_EDIT_PASTE, ID_EDIT_PASTE, Nothing, nullptr, 0},
    {ID_EDIT_DELETE, ID_EDIT_DELETE, DeleteSelected, nullptr, 0},
    {ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL, Nothing, nullptr, 0},
    {ID_EDIT_NEW_TREND_LINE, ID_EDIT_NEW_TREND_LINE, NewTrendLine, NewLineCheck, 0},
    {ID_EDIT_TIDY_TREND_LINES, ID_EDIT_TIDY_TREND_LINES, TidyTrendLines, nullptr, 0},
    {ID_EDIT_NEW_MEMO, ID_EDIT_NEW_MEMO, NewMemo, nullptr, 0},
    {ID_EDIT_EDIT_MEMO, ID_EDIT_EDIT_MEMO, EditMemoText, nullptr, 0},
    {ID_EDIT_ERASE_FORECAST, ID_EDIT_ERASE_FORECAST, EraseForecast, nullptr, 0},
    {ID_EDIT_CLEAR_MEMOS_AND_LINES, ID_EDIT_CLEAR_MEMOS_AND_LINES, ClearAll, nullptr, 0},
    // Screen pattern menu and pop-up.
    {ID_PATTERN_FIRST, ID_PATTERN_LAST, SwitchPattern, PatternCheck, kW},
    {ID_PATTERN_SAVE, ID_PATTERN_SAVE, SavePatterns, nullptr, 0},
    {ID_PATTERN_LOAD, ID_PATTERN_LOAD, LoadPatterns, nullptr, 0},
    {ID_PATTERN_SIZE_1920, ID_PATTERN_SIZE_1280, SizeWindow, nullptr, 0},
    {ID_PATTERN_SIZE_ENTERED, ID_PATTERN_SIZE_ENTERED, EnteredWindowSize, nullptr, 0},
    {ID_PATTERN_RENAME, ID_PATTERN_RENAME, RenamePattern, nullptr, 0},
    {ID_PATTERN_COPY_FIRST, ID_PATTERN_COPY_LAST, CopyPattern, nullptr, 0},
    // Chart menu and pop-up.
    {ID_CHART_ADD, ID_CHART_ADD, AddChartCommand, CanAdd, 0},
    {ID_CHART_DELETE, ID_CHART_DELETE, DeleteChartCommand, CanDelete, 0},
    {ID_CHART_DAILY, ID_CHART_MONTHLY, ChartPeriod, PeriodCheck, 0},
    {ID_CHART_WIDTH_1, ID_CHART_WIDTH_1, BarWidth, WidthCheck, 0},
    {ID_CHART_WIDTH_2, ID_CHART_WIDTH_10, BarWidth, WidthCheck, 0},
    {ID_CHART_NARROWER, ID_CHART_NARROWER, Narrower, CanNarrow, 0},
    {ID_CHART_WIDER, ID_CHART_WIDER, Wider, CanWiden, 0},
    {ID_CHART_QUOTE_PAGE, ID_CHART_QUOTE_PAGE, ChartQuotePage, ChartSelected, 0},
    // Indicator menu and pane-move pop-up.
    {ID_PANE_TO_TOP, ID_PANE_TO_TOP, PaneToTop, CanMoveUp, 0},
    {ID_PANE_UP, ID_PANE_UP, PaneUp, CanMoveUp, 0},
    {ID_PANE_DOWN, ID_PANE_DOWN, PaneDown, CanMoveDown, 0},
    {ID_PANE_TO_BOTTOM, ID_PANE_TO_BOTTOM, PaneToBottom, CanMoveDown, 0},
    {ID_PANE_DELETE, ID_PANE_DELETE, DeletePaneCommand, CanDeleteThePane, 0},
    {ID_PANE_ADD_VOLUME, ID_PANE_ADD_OBV, AddPane, PaneKindCheck, 0},
    {ID_PANE_ADD_CANDLES, ID_PANE_ADD_CANDLES, AddPane, PaneKindCheck, 0},
    {ID_PANE_ADD_ICHIMOKU, ID_PANE_ADD_ICHIMOKU, AddPane, PaneKindCheck, 0},
    {ID_PANE_ADD_VOLUME_RATIO, ID_PANE_ADD_ADVANCE_DECLINE, AddPane, PaneKindCheck, 0},
    // Options menu.
    {ID_OPTIONS_PARAMETERS, ID_OPTIONS_PARAMETERS, IndicatorParameters, nullptr, 0},
    {ID_OPTIONS_PALETTE, ID_OPTIONS_PALETTE, Palette, nullptr, 0},
    {ID_OPTIONS_FONT_SIZES, ID_OPTIONS_FONT_SIZES, FontSizes, nullptr, 0},
    {ID_OPTIONS_CHART_FONT, ID_OPTIONS_CHART_FONT, ChartFont, nullptr, 0},
    {ID_OPTIONS_CHART_FONT_RESET, ID_OPTIONS_CHART_FONT_RESET, ChartFontReset, nullptr, 0},
    {ID_OPTIONS_MEMO_FONT, ID_OPTIONS_MEMO_FONT, MemoFont, nullptr, 0},
    {ID_OPTIONS_MEMO_FONT_RESET, ID_OPTIONS_MEMO_FONT_RESET, MemoFontReset, nullptr, 0},
    {ID_OPTIONS_PANE_HEIGHTS, ID_OPTIONS_PANE_HEIGHTS, PaneHeights, nullptr, 0},
    {ID_OPTIONS_GROUP_SETTINGS, ID_OPTIONS_GROUP_SETTINGS, GroupSettings, nullptr, 0},
    {ID_OPTIONS_GROUP_MOVE_COPY, ID_OPTIONS_GROUP_MOVE_COPY, GroupMoveCopy, nullptr, 0},
    {ID_OPTIONS_SIMULATOR, ID_OPTIONS_SIMULATOR, Backtest, NotInTimeBack, kT | kL},
    {ID_OPTIONS_SCENARIOS, ID_OPTIONS_SCENARIOS, EditScenarios, NotInTimeBack, kT | kL},
    {ID_OPTIONS_SIGNAL_FILE_EDITOR, ID_OPTIONS_SIGNAL_FILE_EDITOR, SignalFileEditor, nullptr, 0},
    {ID_OPTIONS_NOTICE_BEEP, ID_OPTIONS_NOTICE_BEEP, NoticeBeep, BeepCheck, 0},
    {ID_OPTIONS_RECALCULATE, ID_OPTIONS_RECALCULATE, Recalculate, nullptr, kW | kL},
    {ID_OPTIONS_SNAP_TO_PRICE, ID_OPTIONS_SNAP_TO_PRICE, SnapToPrice, SnapCheck, 0},
    {ID_OPTIONS_TIME_BACK, ID_OPTIONS_TIME_BACK, TimeBack, TimeBackCheck, kL},
    // View menu (the value panel and window are the value window's).
    {ID_VIEW_VALUE_WINDOW, ID_VIEW_VALUE_WINDOW, ValueWindowSwitch, ValueWindowCheck, 0},
    {ID_VIEW_VALUE_PANEL, ID_VIEW_VALUE_PANEL, ValuePanelSwitch, ValuePanelCheck, 0},
    {ID_VIEW_GROUP_LIST, ID_VIEW_GROUP_LIST, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_GUIDE_LINES, ID_VIEW_GUIDE_LINES, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_SPLIT_ADJUSTED, ID_VIEW_SPLIT_ADJUSTED, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_WEEK_SEPARATORS, ID_VIEW_WEEK_SEPARATORS, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_TICK_GRID, ID_VIEW_TICK_GRID, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_FULL_LINE_RANGE, ID_VIEW_FULL_LINE_RANGE, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_SHORT_NAMES, ID_VIEW_SHORT_NAMES, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_AVERAGE_LINES, ID_VIEW_EXIT_PROFIT, FlipDisplaySwitch, nullptr, 0},
    {ID_VIEW_THICK_LINES, ID_VIEW_THICK_LINES, ThickLines, ThickCheck, 0},
    // Stock sheets (the stock sheet's own).
    {ID_SHEET_NEW, ID_SHEET_NEW, NewSheet, nullptr, 0},
    {ID_SHEET_OPEN, ID_SHEET_OPEN, OpenSheetFile, nullptr, 0},
    // Help menu.
    {ID_HELP_MAKER_SITE, ID_HELP_MAKER_SITE, OpenHelpPage, nullptr, 0},
    {ID_HELP_SUPPORT_PAGE, ID_HELP_SUPPORT_PAGE, OpenHelpPage, nullptr, 0},
    {ID_HELP_UPDATE_PAGE, ID_HELP_UPDATE_PAGE, OpenHelpPage, nullptr, 0},
    {ID_HELP_NET_DIAGNOSIS, ID_HELP_NET_DIAGNOSIS, NetDiagnosis, nullptr, 0},
    {ID_HELP_ABOUT, ID_HELP_ABOUT, About, nullptr, 0},
    // Group pop-up.
    {ID_GROUP_QUOTE_PAGE, ID_GROUP_QUOTE_PAGE, GroupQuotePage, nullptr, 0},
    {ID_GROUP_SORT_ASCENDING, ID_GROUP_SORT_ASCENDING, GroupSortOrder, nullptr, kW},
    {ID_GROUP_SORT_DESCENDING, ID_GROUP_SORT_DESCENDING, GroupSortOrder, nullptr, kW},
    {ID_GROUP_REMOVE_STOCK, ID_GROUP_REMOVE_STOCK, GroupRemoveStock, nullptr, 0},
    {ID_GROUP_CLEAR, ID_GROUP_CLEAR, GroupClear, nullptr, 0},
    {ID_GROUP_COPY_CODES, ID_GROUP_COPY_CODES, GroupCopyCodes, nullptr, 0},
    {ID_GROUP_IMPORT, ID_GROUP_IMPORT, GroupImport, nullptr, 0},
    {ID_GROUP_RANK, ID_GROUP_RANK, Nothing, nullptr, 0},
    {ID_GROUP_REEXTRACT_ALL, ID_GROUP_REEXTRACT_ALL, GroupReextract, nullptr, kW},
    // Stock pop-up.
    {ID_STOCK_ADD_TO_ITS_GROUP, ID_STOCK_ADD_TO_ITS_GROUP, AddToItsGroup, nullptr, kW},
    {ID_STOCK_FETCH_PAST_PRICES, ID_STOCK_FETCH_PAST_PRICES, FetchPastPricesOfStock, NotInTimeBack, kT},
    // Trend-line pop-up.
    {ID_LINE_LOCK, ID_LINE_LOCK, LineLock, LockCheck, 0},
    {ID_LINE_WATCH_DATE, ID_LINE_WATCH_LOWER, LineWatch, WatchCheck, 0},
    {ID_LINE_WATCH_NONE, ID_LINE_WATCH_NONE, LineWatch, WatchCheck, 0},
    {ID_LINE_NOTIFY, ID_LINE_NOTIFY, LineNotify, NotifyCheck, 0},
    {ID_LINE_LABEL_RIGHT, ID_LINE_LABEL_LEFT, LineLabel, LabelCheck, 0},
    {ID_LINE_LABEL_BOTH, ID_LINE_LABEL_NONE, LineLabel, LabelCheck, 0},
    {ID_LINE_WIDTH_1, ID_LINE_WIDTH_3, LineWidth, LineWidthCheck, 0},
    {ID_LINE_EDIT_VALUE, ID_LINE_EDIT_VALUE, LineValue, LinePicked, 0},
    // The ladder items take their texts and states from BuildTessaroMenu.
    {ID_LINE_LADDER_BUY, ID_LINE_LADDER_SHORT_STOP, LineLadder, nullptr, 0},
    {ID_LINE_LADDER_CLEAR, ID_LINE_LADDER_CLEAR, LineLadderClear, nullptr, 0},
    // Memo pop-up.
    {ID_MEMO_ARROW, ID_MEMO_ARROW, MemoArrow, nullptr, 0},
    {ID_MEMO_DEFAULT_SIZE, ID_MEMO_DEFAULT_SIZE, MemoDefaultSize, nullptr, 0},
    {ID_MEMO_PRESET_FIRST, ID_MEMO_PRESET_3, MemoPreset, nullptr, 0},
    // Keys the main window leaves to others.
    {ID_KEY_FIND, ID_KEY_FIND, Nothing, nullptr, 0},
    {ID_KEY_CTRL_E, ID_KEY_CTRL_E, Nothing, nullptr, 0},
    // Run-time ranges: only the offsets their tables fill act.
    {ID_RANGE_SORT_KEY, ID_RANGE_SORT_KEY + kSortKeyItems - 1, SortKeyItem, nullptr, kW},
    {ID_RANGE_GROUP_FROM_LIST, ID_RANGE_GROUP_FROM_LIST + kGroupFromListItems - 1, GroupItem, nullptr, kW},
    {ID_RANGE_GROUP_FROM_CHART, ID_RANGE_GROUP_FROM_CHART + kGroupFromChartItems - 1, GroupItem, nullptr, kW},
    {ID_RANGE_PANE_OPTION, ID_RANGE_PANE_OPTION + kPaneOptionBits - 1, PaneOption, nullptr, 0},
    {ID_RANGE_LINE_SUBLINE, ID_RANGE_LINE_SUBLINE + kSubLineBits - 1, SubLine, nullptr, 0},
};
// Taken from the array itself, so a row added to the table is counted without further change.
constexpr int kCommandRowCount = static_cast<int>(std::size(kCommandRows));

// How many offsets of a run-time range are live; -1 for a fixed row.
int LiveRangeItems(const CommandRow& row)
{
    // A run-time range is recognised by the first id of its row. A new range needs a case here,
    // otherwise it counts as a fixed row.
    switch (row.first) {
    case ID_RANGE_SORT_KEY: return SortKeyCount();
    case ID_RANGE_GROUP_FROM_LIST:
    // Both ranges index the same table, so one count limits both: with 12 groups the offsets 0 to
    // 11 are live in each.
    case ID_RANGE_GROUP_FROM_CHART: return GroupCount();
    case ID_RANGE_PANE_OPTION: return PaneOptionCount();
    case ID_RANGE_LINE_SUBLINE: return SubLineCount();
    default: return -1;
    }
}

void SetPopupItemText(HMENU popup, int command, const char* text)
{
    // ModifyMenuW replaces the whole item, so the id has to be given again, and a grey state set
    // earlier is lost. Callers therefore set the item's state after its text.
    ModifyMenuW(popup, command, MF_BYCOMMAND | MF_STRING, command, WideFromCp932(text).c_str());
}

void RunRow(const CommandRow& row, int id)
{
    const bool isLong = (row.flags & kCommandLong) != 0;
    // Only a second long command is turned away. Short commands still run while a long one is
    // pumping messages.
    if (isLong && s_longCommandRunning) {
        // A long command pumps messages: a second one waits its turn.
        if (s_longCommandRefusalObserver) s_longCommandRefusalObserver();
        BeepRefusal();
        return;
    }
    // Set before the handler starts, so that a command arriving from inside the handler already
    // finds it.
    if (isLong) s_longCommandRunning = true;
    if (row.flags & kCommandWaits) {
        // Capturing the row by reference holds because the step runs inside this call and is not
        // stored.
        WithWaitCursor([&row, id] { row.run(id); });
    } else {
        row.run(id);
    }
    // Cleared only by the long command that set it. A short command run in the meantime passes
    // here too, and clearing the flag then would let a second long command start inside the first.
    if (isLong) s_longCommandRunning = false;
}

}  // namespace

int OnFrameCommand(HWND, int id)
{
    // No row, or an offset beyond the live part of a run-time range, gives 0, and the caller can
    // treat the id as not handled.
    const CommandRow* row = FindLiveCommandRow(kCommandRows, kCommandRowCount, id, LiveRangeItems);
    if (!row) return 0;
    // In time-back mode a flagged command is dropped without a beep, yet it still counts as
    // handled and returns 1.
    if (!((row->flags & kCommandNotInTimeBack) && IsTimeBackModeOn())) RunRow(*row, id);
    // Runs after refused commands as well. Handlers change the selection, the modes and the
    // settings that the menu rules read, so the states are worked out again each time.
    UpdateMenus();
    return 1;
}

// Hands out the static table itself, which lasts for the whole run of the program; the caller must
// not free it.
const CommandRow* FrameCommandRows(int* rowCount)
{
    *rowCount = kCommandRowCount;
    return kCommandRows;
}

void ApplyCommandMenuStates(HMENU menu)
{
    ApplyTableMenuStates(g_frameWindows.frame, menu, kCommandRows, kCommandRowCount);
}

void SetShellOpener(ShellOpener opener) { s_shellOpener = opener ? opener : OpenWithShell; }
void SetLongCommandRefusalObserver(LongCommandRefusalObserver observer) { s_longCommandRefusalObserver = observer; }

void TrackPatternPopup(int index, POINT screenPoint)
{
    HMENU popup = g_frameWindows.patternPopup;
    // The index is used on screenPatterns below, so anything outside 0 to kScreenPatterns - 1 ends
    // here, as does a missing pop-up.
    if (!popup || index < 0 || index >= kScreenPatterns) return;
    // Noted before the menu opens, because the copy command's id will carry only the target
    // pattern; which pattern was pressed has to be kept here.
    g_frame.patternPopupIndex = index;
    char name[kPatternNameBytes], other[kPatternNameBytes], text[160];
    snprintf(name, sizeof name, "%s", g_settings.screenPatterns[index].name);
    snprintf(text, sizeof text, kTextPatternRenameItem, name);
    SetPopupItemText(popup, ID_PATTERN_RENAME, text);
    EnableMenuItem(popup, ID_PATTERN_RENAME, MF_BYCOMMAND | MF_ENABLED);
    for (int target = 0; target < kScreenPatterns; ++target) {
        snprintf(other, sizeof other, "%s", g_settings.screenPatterns[target].name);
        // snprintf cuts a longer result to the buffer and ends it with a zero, so two long names
        // shorten the item text instead of running past it.
        snprintf(text, sizeof text, kTextPatternCopyItem, name, other);
        SetPopupItemText(popup, ID_PATTERN_COPY_FIRST + target, text);
        // A pattern cannot be copied onto itself: with index 2, the third copy item is grey and
        // the others are enabled. This follows the text change, which would have reset the state.
        EnableMenuItem(popup, ID_PATTERN_COPY_FIRST + target, MF_BYCOMMAND | (target == index ? MF_GRAYED : MF_ENABLED));
    }
    // Without TPM_RETURNCMD the choice reaches the frame window as a WM_COMMAND message with the
    // item's id.
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, g_frameWindows.frame, nullptr);
}

void TrackTrendLinePopup(POINT screenPoint)
{
    // The menu acts on the picked line, so without one nothing is loaded or shown.
    if (PickedTrendLine() < 0) return;
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDM_TRENDLINE_POPUP));
    if (!menu) return;
    // TrackPopupMenu needs a pop-up menu, while the resource loads as a menu bar whose first entry
    // is that pop-up.
    HMENU popup = GetSubMenu(menu, 0);
    ApplyCommandMenuStates(popup);
    // Runs after the table's rules, so what it sets for this line and pane stands over the general
    // states.
    UpdateTrendLinePopup(popup, PickedTrendLine(), g_frame.selectedSlot, g_frame.selectedPane);
    TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, 0, g_frameWindows.frame, nullptr);
    // Destroying the loaded menu takes its pop-up with it. The pattern pop-up is different: it is
    // kept in g_frameWindows and used again, so TrackPatternPopup does not destroy it.
    DestroyMenu(menu);
}
