/*
 * Takes a back-test from the menu command to a result sheet on screen. StartBacktest asks for the
 * parameters, opens a sheet and hands it to RunBacktest, which saves the tables, lets RunEngine
 * fill the sheet and reads the tables back. The engine works on the calling thread's time and
 * reports through callbacks that share one RunState; one of them pumps messages, so the program
 * stays alive and the progress dialog can ask for an abort. Because messages run during the work,
 * s_running has to turn away a second start. The parameters pass from the dialog to the run
 * through g_backtestSettings, which changes only once all entries are accepted.
 */
#include "simulator/BacktestRun_win.h"

#include "analysis/RefreshAllStocks.h"
#include "chart/TimeBack.h"
#include "platform/ProgressWindow.h"
#include "platform/PumpMessages.h"
#include "platform/Ui.h"
#include "simulator/BacktestEngine.h"
#include "simulator/BacktestParams.h"
#include "simulator/BacktestTextsTexts.h"
#include "simulator/DialogText_win.h"
#include "simulator/ScenarioEditing.h"
#include "simulator/ScenarioEditor_win.h"
#include "simulator/Scenarios.h"
#include "simulator/SimResultTexts.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetTabs_win.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/SimulatorHooks.h"
#include "simulator/TradeGridWindow_win.h"
#include "stockdb/StockTable.h"

#include "../../resources/ResourceIds.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

// Read at the start of each run; zero or a negative value leaves the number of workers to
// StockPoolThreadCount.
int g_backtestThreads = 0;

namespace {

// Set from just before the engine starts until the tables have been read back, so a command that
// arrives through the message pump in between is refused.
bool s_running = false;
HWND s_progressDialog = nullptr;

// ------------------------------------------------------------ parameters (222)

struct ParamsState {
    // A working copy: the global settings stay as they were when the dialog is cancelled or an
    // entry is refused.
    BacktestSettings work;
    DataSpan span;
};

// The span runs from the date of the first reference bar to that of the last. The series must be
// loaded before its bars are counted; with no bars or no series the first member is false and both
// dates are 0.
DataSpan ReferenceSpan()
{
    LoadReferenceSeries();
    const int bars = ReferenceBarCount();
    if (bars <= 0 || !g_referenceSeries) return {false, 0, 0};
    return {true, g_referenceSeries->bars[0].date, g_referenceSeries->bars[bars - 1].date};
}

// With neither of the two tested buttons checked the answer is all data, so a mode comes back even
// before a button is set.
int ChosenPeriodMode(HWND dialog)
{
    if (IsChecked(dialog, IDC_BP_FROM_TO)) return kPeriodFromTo;
    if (IsChecked(dialog, IDC_BP_RECENT)) return kPeriodRecentMonths;
    return kPeriodAllData;
}

// The fields of the modes not chosen are hidden, not cleared, so typed values return when the user
// switches back.
void ShowPeriodControls(HWND dialog)
{
    const int mode = ChosenPeriodMode(dialog);
    for (int id : {IDC_BP_MONTHS, IDC_BP_MONTHS_LABEL})
        ShowWindow(GetDlgItem(dialog, id), mode == kPeriodRecentMonths ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_BP_FROM_YEAR, IDC_BP_FROM_YEAR_LABEL, IDC_BP_FROM_MONTH, IDC_BP_FROM_MONTH_LABEL, IDC_BP_TO_YEAR,
                   IDC_BP_TO_YEAR_LABEL, IDC_BP_TO_MONTH, IDC_BP_TO_MONTH_LABEL})
        ShowWindow(GetDlgItem(dialog, id), mode == kPeriodFromTo ? SW_SHOW : SW_HIDE);
}

// The TRUE makes the control show the value as signed, so -1 appears as -1 and not as 4294967295.
void SetNumber(HWND dialog, int id, int32_t value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

void ShowParameterError(HWND dialog, int id, int32_t value, bool tooLarge)
{
    ShowMessageText(dialog, tooLarge ? kTextNumberTooLarge : kTextParameterError, kProgramTitle,
                    MB_OK | MB_ICONEXCLAMATION);
    // A number that was too large stays as typed for the user to correct; for the other errors the
    // field takes the value the check supplied. The field gets the focus after the message box has
    // closed, since the box takes the focus while it is open.
    if (!tooLarge) SetNumber(dialog, id, value);
    FocusField(dialog, id);
}

// Fills the dialog from a copy of the global settings. The period proposal is made on that copy
// before the fields are written, so the controls show the proposed months. The radio buttons must
// be set before ShowPeriodControls, which reads the mode back from them.
void OpenParams(HWND dialog, ParamsState* st)
{
    st->work = g_backtestSettings;
    st->span = ReferenceSpan();
    ProposeFromToPeriod(&st->work, st->span);
    char span[160];
    FormatDataSpan(st->span, span, sizeof span);
    SetItemText(dialog, IDC_BP_SPAN, span);
    FillScenarioNameCombo(&g_scenarioTable, dialog, IDC_BP_SCENARIO);
    // The combo starts at the current scenario of the program, not at the one stored in the
    // settings.
    SelectComboItem(dialog, IDC_BP_SCENARIO, CurrentScenarioIndex());
    const BacktestSettings& w = st->work;
    SetNumber(dialog, IDC_BP_AMOUNT, w.purchaseAmount);
    SetChecked(dialog, IDC_BP_GAP, w.skipGapEntries != 0);
    SetChecked(dialog, IDC_BP_SLIPPAGE, w.considerSlippage != 0);
    SetChecked(dialog, IDC_BP_ALL, w.periodMode == kPeriodAllData);
    SetChecked(dialog, IDC_BP_RECENT, w.periodMode == kPeriodRecentMonths);
    SetChecked(dialog, IDC_BP_FROM_TO, w.periodMode == kPeriodFromTo);
    SetNumber(dialog, IDC_BP_MONTHS, w.recentMonths);
    SetNumber(dialog, IDC_BP_FROM_YEAR, w.fromYear);
    SetNumber(dialog, IDC_BP_FROM_MONTH, w.fromMonth);
    SetNumber(dialog, IDC_BP_TO_YEAR, w.toYear);
    SetNumber(dialog, IDC_BP_TO_MONTH, w.toMonth);
    ShowPeriodControls(dialog);
    SetFocus(GetDlgItem(dialog, IDC_BP_SCENARIO));
}

// Maps the field a check complained about to its control. The 0 for other values names no field;
// AcceptParams calls this only after ruling out None.
int FieldId(ParamsField field)
{
    switch (field) {
    case ParamsField::Amount: return IDC_BP_AMOUNT;
    case ParamsField::Months: return IDC_BP_MONTHS;
    case ParamsField::FromYear: return IDC_BP_FROM_YEAR;
    case ParamsField::FromMonth: return IDC_BP_FROM_MONTH;
    case ParamsField::ToYear: return IDC_BP_TO_YEAR;
    case ParamsField::ToMonth: return IDC_BP_TO_MONTH;
    default: return 0;
    }
}

// Checks the scenario first and then the entries; either failure returns with the dialog still
// open and the global settings untouched. Only a full pass copies the work settings to
// g_backtestSettings and ends the dialog with IDOK.
void AcceptParams(HWND dialog, ParamsState* st)
{
    // A combo without a selection answers -1, which becomes slot 0; an index past the end becomes
    // the last slot.
    const int chosen = std::clamp(ComboSelection(dialog, IDC_BP_SCENARIO), 0, kScenarioSlots - 1);
    if (!ValidateScenario(&g_scenarioTable, chosen, true, dialog)) return;
    // These strings must outlive the check: the entry below holds bare pointers to their text, so
    // passing ItemText(...).c_str() directly would leave it pointing at freed temporaries.
    const std::string amount = ItemText(dialog, IDC_BP_AMOUNT), months = ItemText(dialog, IDC_BP_MONTHS);
    const std::string fromYear = ItemText(dialog, IDC_BP_FROM_YEAR), fromMonth = ItemText(dialog, IDC_BP_FROM_MONTH);
    const std::string toYear = ItemText(dialog, IDC_BP_TO_YEAR), toMonth = ItemText(dialog, IDC_BP_TO_MONTH);
    const ParamsEntry entry = {chosen,         amount.c_str(),   IsChecked(dialog, IDC_BP_GAP),
                               IsChecked(dialog, IDC_BP_SLIPPAGE), ChosenPeriodMode(dialog), months.c_str(),
                               fromYear.c_str(), fromMonth.c_str(), toYear.c_str(),
                               toMonth.c_str()};
    const ParamsCheck check = CheckBacktestParams(entry, st->span, &st->work);
    if (check.field != ParamsField::None) {
        // The last month is rewritten before the message appears, so the corrected value is
        // already visible behind it. This is separate from the field that gets the error and the
        // focus.
        if (check.resetToMonth) SetNumber(dialog, IDC_BP_TO_MONTH, check.toMonth);
        ShowParameterError(dialog, FieldId(check.field), check.value, check.tooLarge);
        return;
    }
    g_backtestSettings = st->work;
    EndDialog(dialog, IDOK);
}

// The editor starts at the scenario picked in the combo, because that pick becomes the program's
// current one first. After OK the names are filled in again, as they may have changed, and the
// selection follows the current index, which the editor may have moved. On any other result the
// combo stays as it is.
void EditFromParams(HWND dialog)
{
    const int chosen = ComboSelection(dialog, IDC_BP_SCENARIO);
    if (chosen >= 0 && chosen < kScenarioSlots) g_currentScenarioIndex = chosen;
    if (RunScenarioEditor(dialog) != IDOK) return;
    FillScenarioNameCombo(&g_scenarioTable, dialog, IDC_BP_SCENARIO);
    SelectComboItem(dialog, IDC_BP_SCENARIO, CurrentScenarioIndex());
}

INT_PTR CALLBACK BacktestParamsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer; messages sent before that fall to the
    // default branch, which does not use it.
    ParamsState* st = reinterpret_cast<ParamsState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        OpenParams(dialog, reinterpret_cast<ParamsState*>(lParam));
        // FALSE because OpenParams has set the focus to the scenario combo itself; TRUE would let
        // Windows move it to the first control.
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDOK) AcceptParams(dialog, st);
        else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        else if (id == IDC_BP_EDIT_SCENARIOS) EditFromParams(dialog);
        else if (id == IDC_BP_ALL || id == IDC_BP_RECENT || id == IDC_BP_FROM_TO)
            CheckRadioButton(dialog, IDC_BP_ALL, IDC_BP_FROM_TO, id);   // the month fields sit between them
        else if (id == IDC_BP_SCENARIO && code == CBN_SELCHANGE) {
            // A pick in the combo becomes the program's current scenario at once, without waiting
            // for OK. An empty selection, -1, changes nothing.
            const int chosen = ComboSelection(dialog, IDC_BP_SCENARIO);
            if (chosen >= 0 && chosen < kScenarioSlots) g_currentScenarioIndex = chosen;
        }
        // Runs after each command, so a click on a period button shows its fields without a
        // handler of its own.
        if (IsWindow(dialog)) ShowPeriodControls(dialog);
        return TRUE;
    }
    default: return FALSE;
    }
}

// ------------------------------------------------------------ progress (214)

struct RunState {
    // Stays null when the progress dialog could not be created; the run goes on without it.
    HWND dialog;
    // Raised by the dialog procedure and read by AbortRequested, both on the thread that pumps the
    // messages.
    bool abort;
    // Begins at -1, so the first report of 0 or more days differs from it and sets the range.
    int32_t days;   // the day bar's range now
};

// OK, Cancel and closing the window only raise the abort flag. The dialog is not destroyed here,
// since the engine's callbacks still write to it; RunEngine destroys it after the engine has
// returned.
INT_PTR CALLBACK BacktestProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: SetWindowLongPtrW(dialog, DWLP_USER, lParam); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (auto* run = reinterpret_cast<RunState*>(GetWindowLongPtrW(dialog, DWLP_USER))) run->abort = true;
        }
        return TRUE;
    case WM_CLOSE:
        if (auto* run = reinterpret_cast<RunState*>(GetWindowLongPtrW(dialog, DWLP_USER))) run->abort = true;
        return TRUE;
    default: return FALSE;
    }
}

// A hook, when set, replaces the ordinary pump and is told which dialog is open.
void Pump(HWND dialog)
{
    if (g_backtestHooks.pumpMessages) g_backtestHooks.pumpMessages(dialog);
    else PumpPendingMessages();
}

// The engine's question whether to stop. Messages are pumped before the flag is read, because a
// waiting click on the dialog raises it only when it is dispatched; without the pump the answer
// would stay false.
bool AbortRequested(void* user)
{
    RunState* run = static_cast<RunState*>(user);
    Pump(run->dialog);
    return run->abort;
}

// Shows how many stocks are finished and names the next one. As done is a count, it is also the
// index of the stock that follows: with 3 of 10 done, records[3], the fourth, is named. At the end
// no next stock exists, so the last name stays while the bar and the count still move.
void StocksDone(int32_t done, int32_t stocks, void* user)
{
    RunState* run = static_cast<RunState*>(user);
    char text[kResultLineBytes];
    if (done < stocks && g_stockTable && done < g_stockTable->count) {
        const StockRecord& record = g_stockTable->records[done];
        char name[kStockNameBytes + 1];
        // The precision stops the read at kStockNameBytes even when the name fills its field
        // without a terminator; the extra byte of the buffer holds the terminator.
        snprintf(name, sizeof name, "%.*s", kStockNameBytes, record.info.name);
        snprintf(text, sizeof text, kTextProgressStock, StockCodeToText(record.info.code), name);
        SetItemText(run->dialog, IDC_BT_STOCK, text);
    }
    SendDlgItemMessageW(run->dialog, IDC_BT_STOCK_BAR, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    FormatStocksDone(done, stocks, text, sizeof text);
    SetItemText(run->dialog, IDC_BT_DONE, text);
}

void DayReached(int32_t day, int32_t days, void* user)
{
    RunState* run = static_cast<RunState*>(user);
    // The range is sent only when the number of days changes; the position is sent on each report.
    // Negative values count as 0 in both.
    if (days != run->days) {
        run->days = days;
        SendDlgItemMessageW(run->dialog, IDC_BT_DAY_BAR, PBM_SETRANGE32, 0, std::max(days, 0));
    }
    SendDlgItemMessageW(run->dialog, IDC_BT_DAY_BAR, PBM_SETPOS, static_cast<WPARAM>(std::max(day, 0)), 0);
}

void ShowFigures(HWND dialog, const BacktestStatistics& statistics, int32_t trades)
{
    ProgressLines lines;
    FormatProgressLines(statistics, trades, &lines);
    SetItemText(dialog, IDC_BT_COUNT, lines.count);
    SetItemText(dialog, IDC_BT_RATE, lines.rate);
    SetItemText(dialog, IDC_BT_TOTAL, lines.total);
}

void TradesRecorded(const SimSheet& sheet, void* user)
{
    ShowFigures(static_cast<RunState*>(user)->dialog, sheet.statistics, sheet.tradeCount);
}

// The message box is modal, so the callback returns to the engine only after the user has closed
// it.
void TradeLimitReached(void* user)
{
    ShowMessageText(static_cast<RunState*>(user)->dialog, kTextTradeLimit, kProgramTitle, MB_OK | MB_ICONINFORMATION);
}

// Opens the modeless progress dialog and stores its handle in run for the callbacks. On failure it
// returns null and leaves run->dialog null. The bar's range is the stock count held between 0 and
// kMaxStocks, or 0 without a table.
HWND OpenProgressDialog(RunState* run)
{
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKTEST_PROGRESS),
                                     static_cast<HWND>(GetMainWindowRef()), BacktestProgressDlgProc,
                                     reinterpret_cast<LPARAM>(run));
    if (!dialog) return nullptr;
    run->dialog = dialog;
    const int stocks = g_stockTable ? std::clamp(g_stockTable->count, 0, kMaxStocks) : 0;
    SendDlgItemMessageW(dialog, IDC_BT_STOCK_BAR, PBM_SETRANGE32, 0, stocks);
    SendDlgItemMessageW(dialog, IDC_BT_STOCK_BAR, PBM_SETSTEP, 1, 0);
    SetItemText(dialog, IDC_BT_DONE, "");
    SetItemText(dialog, IDC_BT_COUNT, kTextProgressCountStart);
    SetItemText(dialog, IDC_BT_RATE, kTextProgressRateStart);
    SetItemText(dialog, IDC_BT_TOTAL, kTextProgressTotalStart);
    ShowWindow(dialog, SW_SHOW);
    // Paints the dialog now, without waiting for the first time the engine lets messages through.
    UpdateWindow(dialog);
    return dialog;
}

// What an outcome that wrote nothing tells the user.
void TellUnstarted(HWND owner, BacktestOutcome outcome)
{
    if (outcome == kBacktestNoReference)
        ShowMessageText(owner, kTextNoReferenceSpan, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
    if (outcome == kBacktestNotStarted)
        ShowMessageText(owner, kTextBacktestBusy, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
}

// Wraps one engine call: own windows disabled, progress dialog opened, engine run, dialog
// destroyed, windows enabled again. Nothing may return early between the two ends, or the
// program's windows would stay disabled.
BacktestOutcome RunEngine(SimSheet* sheet)
{
    RunState run = {nullptr, false, -1};
    // Comes before the progress dialog is created, so that dialog is not among the windows
    // disabled here and its buttons work.
    DisableOwnWindows();
    HWND dialog = OpenProgressDialog(&run);
    s_progressDialog = dialog;
    LoadReferenceSeries();
    // A set g_backtestThreads wins over the pool's count, and the result is held between 1 and
    // kMaxRefreshThreads: a pool count of 0 still gives one worker.
    const int threads = std::clamp(g_backtestThreads > 0 ? g_backtestThreads : StockPoolThreadCount(), 1, kMaxRefreshThreads);
    // The series is passed only when it has bars, otherwise null. The callbacks get &run as their
    // user pointer, which is good for this call only, as run lives on the stack.
    const BacktestRun engineRun = {ReferenceBarCount() > 0 ? g_referenceSeries : nullptr, threads,
                                   {AbortRequested, StocksDone, TradesRecorded, TradeLimitReached, &run, DayReached}};
    // A copy, so changes to the scenario table while messages are pumped do not reach the scenario
    // being run.
    const Scenario scenario = g_scenarioTable.scenarios[std::clamp(g_backtestSettings.scenarioIndex, 0, kScenarioSlots - 1)];
    const BacktestOutcome outcome = RunBacktestEngine(scenario, g_backtestSettings, engineRun, sheet);
    // Cleared before the window is destroyed, so BacktestProgressDialog does not hand out a dead
    // handle.
    s_progressDialog = nullptr;
    if (dialog) DestroyWindow(dialog);
    MessageBeep(MB_ICONASTERISK);
    EnableOwnWindows();
    return outcome;
}

}  // namespace

bool IsBacktestRunning() { return s_running; }
HWND BacktestProgressDialog() { return s_progressDialog; }

bool RunBacktestParamsDialog(HWND owner)
{
    ParamsState state = {};
    // Modal, so state on the stack outlives the dialog. A dialog that could not be created returns
    // -1 or 0, which counts as not accepted, like Cancel.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_BACKTEST_PARAMS), owner,
                           BacktestParamsDlgProc, reinterpret_cast<LPARAM>(&state)) == IDOK;
}

// Everything that can refuse the run comes before s_running is set, so those returns have no flag
// to undo. Once the engine has returned, the tables are read back whatever the outcome, and only
// then is the flag cleared.
int RunBacktest(HWND sheetWindow)
{
    SimSheetView* view = FindSimSheetView(sheetWindow);
    const int index = std::clamp(g_backtestSettings.scenarioIndex, 0, kScenarioSlots - 1);
    if (!view || s_running || !ValidateScenario(&g_scenarioTable, index, true, sheetWindow)) return 0;
    // Both hooks are required up front: the tables must not be saved for a run that could not read
    // them back.
    if (!g_backtestHooks.bringTablesToFiles || !g_backtestHooks.readTablesBack) {
        ShowMessageText(sheetWindow, kTextBacktestNotReady, kProgramTitle, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Reading the older files back at the end would discard the live tables.
    if (!g_backtestHooks.bringTablesToFiles()) return 0;
    s_running = true;
    const BacktestOutcome outcome = RunEngine(view->sheet);
    g_backtestHooks.readTablesBack();
    s_running = false;
    if (HWND main = static_cast<HWND>(GetMainWindowRef())) SetFocus(main);
    if (outcome == kBacktestNoReference || outcome == kBacktestNotStarted) TellUnstarted(sheetWindow, outcome);
    // Outcomes other than these three count as a run, so the caller keeps and shows the sheet, for
    // example after an abort.
    return outcome == kBacktestInvalid || outcome == kBacktestNoReference || outcome == kBacktestNotStarted ? 0 : 1;
}

// The sheet is shown only after a run that counts; on 0 it is destroyed. Cancelling the parameters
// ends the command before a sheet exists.
void StartBacktest(HWND owner)
{
    if (s_running) {
        BeepRefusal();
        return;
    }
    if (!RunBacktestParamsDialog(owner)) return;
    HWND sheet = OpenSimSheet(nullptr, true);
    if (!sheet) return;
    if (!RunBacktest(sheet)) {
        DestroyWindow(sheet);
        return;
    }
    SimSheetView* view = FindSimSheetView(sheet);
    // The result exists only in memory so far, so the sheet is marked as changed, also when the
    // run was cut short.
    view->sheet->modified = 1;
    ShowWindow(sheet, SW_SHOW);
    SelectSimSheetView(sheet);
    ShowSimSheetResult(sheet);
    FitTradeGridColumns(view->tradeGrid);
    UpdateTradeScrollRanges(view->tradeGrid);
    RepaintTradeGrid(view->tradeGrid);
    UpdateSimSheetMenu(sheet);
    SetForegroundWindow(sheet);
}
