// The back-test from the menu, driven with real keys and clicks from a
// second thread while the program's own thread runs each modal loop and
// the run's pump: the editor without any signal group (a message, no
// dialog), a scenario built from fixture groups, a bad amount and period
// refused, a run to the shown sheet and an aborted one (nothing else
// starts meanwhile), the review of the result and its summary.
#include "GuiSupport_win.h"
#include "analysis/ExtractConditions.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "app/FrameCommands_win.h"
#include "app/Frame_win.h"
#include "observers/CommandLog_win.h"
#include "platform/Cp932_win.h"
#include "simulator/BacktestEngine.h"
#include "simulator/BacktestRun_win.h"
#include "simulator/ScenarioEditing.h"
#include "simulator/Scenarios.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_out;
constexpr int kEntryGroup = 100;
constexpr int kExitGroup = 101;
constexpr wchar_t kTitle[] = L"Velmora22";
constexpr wchar_t kEditorTitle[] = L"シナリオの編集";
constexpr wchar_t kParamsTitle[] = L"トレードシミュレータの検証パラメータ設定";
constexpr wchar_t kProgressTitle[] = L"トレードシミュレータ実行中...";
constexpr wchar_t kReviewTitle[] = L"トレードシミュレータの検証シナリオおよびパラメータの確認";
constexpr wchar_t kSummaryTitle[] = L"シミュレーション結果の要約";

// --- The hand: the second thread's input ----------------------------------------

// A dialog still being set up (not yet shown) does not count as come.
constexpr bool kShownOnly = true;

// A check or radio button toggled with real keys on the ready dialog,
// waited for until its check changed.
void Toggle(HWND dialog, int id)
{
    if (HandDialogReady(dialog)) HandToggle(dialog, id);
}

// The dialog's button pressed as its click reaches the dialog (the
// command it sends), waited for until the dialog's thread has handled it:
// no pointer is involved, so no late motion can take the press back.
void Press(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    HandSettled(dialog);
}

std::wstring TextOf(HWND dialog, int id)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

// The text of the message box of the program's title, answered with the
// button; empty when none came.
std::wstring Answer(int button)
{
    HWND box = HandWaitForDialog(kTitle, 300, kShownOnly);
    if (!box) return std::wstring();
    HandWaitUntil([&] { return IsWindowVisible(box) != 0; });
    const std::wstring text = TextOfMessageBox(box);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    HandWaitGone(box);
    return text;
}

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

// --- Steps -----------------------------------------------------------------------

void Post(HWND window, int command) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0); }

// Runs the program's thread while the hand works; the hand's thread is
// joined before it returns.
void WithHand(const std::function<void()>& hand)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        hand();
        done = true;
    });
    RunProgramBesideHand([&] { return done.load(); });
    worker.join();
}

constexpr const wchar_t* kDialogTitles[] = {kTitle, kSummaryTitle, kReviewTitle, kEditorTitle, kParamsTitle};

bool AnyDialogOpen()
{
    for (const wchar_t* title : kDialogTitles)
        if (FindWindowW(L"#32770", title)) return true;
    return false;
}

// Closes whatever dialog the hand left open, so that the program comes back;
// what the hand's last key closes may still be closing, and is waited for.
void CloseLeftovers(bool* leftOpen)
{
    if (HandWaitUntil([] { return !AnyDialogOpen(); })) return;
    for (const wchar_t* title : kDialogTitles) {
        if (HWND dialog = FindWindowW(L"#32770", title)) {
            *leftOpen = true;
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            HandWaitGone(dialog);
        }
    }
}

void SetSignalGroup(int g, uint32_t kind, const wchar_t* name, const std::vector<ExtractCondition>& conditions)
{
    StockGroup& group = g_groupTable->groups[g];
    snprintf(group.name, sizeof group.name, "%s", Cp932FromWide(name).c_str());
    group.automatic = 1;
    group.marketMask = 0xFFFF;
    group.signalKind = kind;
    group.conditionCount = static_cast<int16_t>(conditions.size());
    for (size_t k = 0; k < conditions.size(); ++k) group.conditions[k] = conditions[k];
}

// The code of the fifth-largest stock: the signals come from the last few
// stocks only, well below the 10,000 trades a sheet holds.
double FifthLargestCode()
{
    std::vector<PackedStockCode> codes;
    for (int i = 0; i < g_stockTable->count; ++i) codes.push_back(g_stockTable->records[i].info.code);
    std::sort(codes.rbegin(), codes.rend());
    return codes.empty() ? 0.0 : static_cast<double>(codes[std::min<size_t>(4, codes.size() - 1)]);
}

void NoSignalGroups(HWND frame)
{
    for (StockGroup& group : g_groupTable->groups) group.signalKind = 0;
    const ScenarioTable before = g_scenarioTable;
    bool sawDialog = false, leftOpen = false;
    std::wstring message;
    Post(frame, ID_OPTIONS_SCENARIOS);
    WithHand([&] {
        HWND box = HandWaitForDialog(kTitle, 300, kShownOnly);
        sawDialog = FindWindowW(L"#32770", kEditorTitle) && IsWindowVisible(FindWindowW(L"#32770", kEditorTitle));
        Shot("01-editor-without-signal-groups");
        if (box) message = Answer(IDOK);
        CloseLeftovers(&leftOpen);
    });
    Note("editor without groups: '%s'", Utf8(message).c_str());
    Check(message.find(L"シグナルが設定されているグループ") != std::wstring::npos, "no signal group: the message is shown");
    Check(!sawDialog, "no signal group: the editor is not shown");
    Check(!leftOpen, "no signal group: nothing was left open");
    Check(memcmp(&before, &g_scenarioTable, sizeof before) == 0, "no signal group: the scenarios are unchanged");
}

void BuildScenario(HWND frame)
{
    // Every bar of the last five stocks is a signal; the exit group never holds.
    SetSignalGroup(kEntryGroup, kSignalShortBuy, L"GUI買いシグナル",
                   {{3, kCompareGreaterEqual, kOperandConstant, 0, 1.0},
                    {kOperandStockCode, kCompareGreaterEqual, kOperandConstant, 0, FifthLargestCode()}});
    SetSignalGroup(kExitGroup, kSignalBuyExit, L"GUI利食い", {{3, kCompareLess, kOperandConstant, 0, 0.0}});
    g_settings.scenarioStale = 0;
    g_currentScenarioIndex = 0;
    bool leftOpen = false, found = false;
    std::wstring entryText, fixQuestion, tooLarge;
    Post(frame, ID_OPTIONS_SCENARIOS);
    WithHand([&] {
        HWND d = HandWaitForDialog(kEditorTitle, 300, kShownOnly);
        found = d != nullptr;
        if (!d) return;
        HandDialogReady(d);
        HandFocus(d, IDC_SE_ENTRY);
        const std::wstring firstEntry = TextOf(d, IDC_SE_ENTRY);
        HandKey(VK_DOWN, 0);
        HandWaitUntil([&] { return TextOf(d, IDC_SE_ENTRY) != firstEntry; });
        entryText = TextOf(d, IDC_SE_ENTRY);
        // Every exit rule off: OK asks whether to fix it; Yes stays.
        for (int id : {IDC_SE_EXIT_OPEN, IDC_SE_EXIT_CLOSE, IDC_SE_STOP, IDC_SE_TAKE})
            if (IsDlgButtonChecked(d, id)) Toggle(d, id);
        HandKey(VK_RETURN, 0);
        fixQuestion = Answer(IDYES);
        HandDialogReady(d);
        Toggle(d, IDC_SE_EXIT_CLOSE);
        HandTypeInto(d, IDC_SE_CLOSE_DAYS, L"99999999999");
        HandKey(VK_RETURN, 0);
        tooLarge = Answer(IDOK);
        HandDialogReady(d);
        HandTypeInto(d, IDC_SE_CLOSE_DAYS, L"5");
        Toggle(d, IDC_SE_STOP);
        HandTypeInto(d, IDC_SE_STOP_PERCENT, L"8");
        Shot("02-scenario-editor");
        HandKey(VK_RETURN, 0);
        CloseLeftovers(&leftOpen);
    });
    const Scenario& s = g_scenarioTable.scenarios[0];
    Note("editor: entry '%s', fix question '%s', scenario 0 entry %d close %d/%d stop %d/%d", Utf8(entryText).c_str(),
         Utf8(fixQuestion).c_str(), s.entryGroup, s.exitAtClose, s.closeDays, s.stopLoss, s.stopLossPercent);
    Check(found, "editor: the dialog opened");
    Check(!leftOpen, "editor: the keys closed it and every question");
    Check(fixQuestion.find(L"返済方法が指定されていません") != std::wstring::npos, "editor: no exit rule asks to fix");
    Check(tooLarge.find(L"大きすぎ") != std::wstring::npos, "editor: a number beyond 32 bits is refused");
    Check(s.entryGroup == kEntryGroup && s.exitAtClose == 1 && s.closeDays == 5, "editor: OK wrote the scenario");
    Check(s.stopLoss == 1 && s.stopLossPercent == 8 && s.exitAtOpen == 0, "editor: the stop rule read back");
    Check(s.valid == 1, "editor: the scenario is valid");
    Check(g_settings.scenarioStale != 0, "editor: the recalculation-pending flag is set");
}

// OK without a change sets no flag; Cancel after a change leaves the table.
void EditorWithoutChange(HWND frame)
{
    const ScenarioTable before = g_scenarioTable;
    g_settings.scenarioStale = 0;
    bool leftOpen = false;
    Post(frame, ID_OPTIONS_SCENARIOS);
    WithHand([&] {
        if (HWND d = HandWaitForDialog(kEditorTitle, 300, kShownOnly)) {
            HandDialogReady(d);
            HandKey(VK_RETURN, 0);
        }
        CloseLeftovers(&leftOpen);
    });
    Check(g_settings.scenarioStale == 0, "editor: OK without a change sets no recalculation-pending flag");
    Post(frame, ID_OPTIONS_SCENARIOS);
    WithHand([&] {
        if (HWND d = HandWaitForDialog(kEditorTitle, 300, kShownOnly)) {
            HandDialogReady(d);
            HandTypeInto(d, IDC_SE_CLOSE_DAYS, L"9");
            Toggle(d, IDC_SE_TAKE);
            HandKey(VK_ESCAPE, 0);
        }
        CloseLeftovers(&leftOpen);
    });
    Check(memcmp(&before, &g_scenarioTable, sizeof before) == 0, "editor: Cancel leaves the table untouched");
    Check(!leftOpen, "editor: nothing was left open");
}

// The workers are held at their stocks until the hand has done what it does
// while the run is on (looked at the progress dialog, posted the refused
// commands, pressed 中止): however slow the machine, the run cannot end
// before, and an aborted run stops short.
// The first stocks go at once, so that an aborted run has trades to keep.
constexpr int kStocksBeforeHold = 10;
std::atomic<bool> s_runReleased{true};
void HoldStock(int index)
{
    if (index >= kStocksBeforeHold) HandWaitUntil([] { return s_runReleased.load(); }, 120000);
}
// Set once the run has taken the 中止: a posted Cancel is handled when the
// program's thread next asks the dialog, and the held workers must not go
// before, or a loaded machine lets the whole run end first.
std::atomic<bool> s_abortTaken{false};
void AbortTaken() { s_abortTaken = true; }

struct RunSeen {
    bool params = false;
    bool progress = false;
    bool leftOpen = false;
    std::wstring amountRefused;
    std::wstring amountTooLarge;
    std::wstring yearRefused;
    std::wstring progressDone;
    std::wstring progressCount;
    bool progressShown = false;
    bool captionsOverTheirBars = false;
};

RECT ItemRect(HWND dialog, int id)
{
    RECT rect = {};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    return rect;
}

// Each bar's nearest caption above it is its own: the stocks line over the
// stocks bar, the current stock over its day bar.
bool CaptionsOverTheirBars(HWND dialog)
{
    const int captions[] = {IDC_BT_DONE, IDC_BT_STOCK};
    const int bars[] = {IDC_BT_STOCK_BAR, IDC_BT_DAY_BAR};
    for (int k = 0; k < 2; ++k) {
        const RECT bar = ItemRect(dialog, bars[k]);
        int nearest = -1;
        LONG nearestBottom = LONG_MIN;
        for (int id : captions) {
            const RECT caption = ItemRect(dialog, id);
            if (caption.bottom <= bar.top && caption.bottom > nearestBottom) nearest = id, nearestBottom = caption.bottom;
        }
        if (nearest != captions[k]) return false;
    }
    return true;
}

std::wstring TitleOf(HWND window)
{
    wchar_t text[600] = {};
    if (window) GetWindowTextW(window, text, 600);
    return text;
}

void ParamsRefusals(HWND d, RunSeen* seen)
{
    HandDialogReady(d);
    HandTypeInto(d, IDC_BP_AMOUNT, L"9999");
    HandKey(VK_RETURN, 0);
    Answer(IDOK);
    HandDialogReady(d);
    seen->amountRefused = TextOf(d, IDC_BP_AMOUNT);
    HandTypeInto(d, IDC_BP_AMOUNT, L"4294977296");
    HandKey(VK_RETURN, 0);
    seen->amountTooLarge = Answer(IDOK);
    HandDialogReady(d);
    HandTypeInto(d, IDC_BP_AMOUNT, L"500000");
    Toggle(d, IDC_BP_FROM_TO);
    HandTypeInto(d, IDC_BP_FROM_YEAR, L"1990");
    HandKey(VK_RETURN, 0);
    Answer(IDOK);
    HandDialogReady(d);
    seen->yearRefused = TextOf(d, IDC_BP_FROM_YEAR);
    Toggle(d, IDC_BP_ALL);
    Shot("03-parameters");
}

void WatchProgress(RunSeen* seen, bool abort, HWND frame)
{
    HWND p = HandWaitForDialog(kProgressTitle, 300, kShownOnly);
    seen->progress = p != nullptr;
    if (!p) {
        s_runReleased = true;
        return;
    }
    // Shown, with the stocks line written once the stocks let go are merged.
    const std::wstring merged = std::to_wstring(kStocksBeforeHold) + L" / ";
    HandWaitUntil([&] { return IsWindowVisible(p) && TextOf(p, IDC_BT_DONE).starts_with(merged); });
    seen->progressShown = IsWindowVisible(p) != 0;
    seen->progressDone = TextOf(p, IDC_BT_DONE);
    seen->progressCount = TextOf(p, IDC_BT_COUNT);
    seen->captionsOverTheirBars = CaptionsOverTheirBars(p);
    Shot(abort ? "06-progress-before-abort" : "04-progress");
    // Nothing else starts meanwhile: a second run, the editor, time-back,
    // a recalculation, a download and quitting are all refused.
    // Each waited for until the program's thread has handled it: its
    // answers to the hand count only the messages taken since, so the
    // Cancel below must not queue behind several of them.
    for (int command : {ID_OPTIONS_SIMULATOR, ID_OPTIONS_SCENARIOS, ID_OPTIONS_TIME_BACK, ID_OPTIONS_RECALCULATE,
                        ID_FILE_DOWNLOAD_PRICES}) {
        Post(frame, command);
        HandSettled(frame);
    }
    PostMessageW(frame, WM_CLOSE, 0, 0);
    HandSettled(frame);
    if (abort) {
        s_abortTaken = false;
        Press(p, IDCANCEL);
        HandExpect([] { return s_abortTaken.load(); }, "the run takes the 中止 while its stocks are held", 120000);
    }
    s_runReleased = true;
    HandExpect([&] { return !IsWindow(p); }, "the progress dialog goes when the run ends", 120000);
}

HWND RunFromMenu(HWND frame, bool refusals, bool abort, RunSeen* seen)
{
    const std::vector<HWND> before = SimSheetWindows();
    s_runReleased = false;
    Post(frame, ID_OPTIONS_SIMULATOR);
    WithHand([&] {
        HWND d = HandWaitForDialog(kParamsTitle, 300, kShownOnly);
        seen->params = d != nullptr;
        if (!d) return;
        if (refusals) ParamsRefusals(d, seen);
        HandPressButton(d, IDOK);
        WatchProgress(seen, abort, frame);
        if (abort && HandWaitForDialogOrProgramIdle(kTitle)) Answer(IDOK);   // a message of the abort, if any
        CloseLeftovers(&seen->leftOpen);
    });
    s_runReleased = true;
    for (HWND sheet : SimSheetWindows())
        if (std::find(before.begin(), before.end(), sheet) == before.end()) return sheet;
    return nullptr;
}

const SimSheet* SheetOf(HWND window)
{
    SimSheetView* view = window ? FindSimSheetView(window) : nullptr;
    return view ? view->sheet : nullptr;
}

void ReviewAndSummary(HWND sheetWindow)
{
    std::wstring rules, settings, result, left, right, group;
    bool review = false, summary = false, leftOpen = false, takeEnabled = true;
    Post(sheetWindow, ID_SIM_REVIEW);
    WithHand([&] {
        HWND d = HandWaitForDialog(kReviewTitle, 300, kShownOnly);
        review = d != nullptr;
        if (!d) return;
        rules = TextOf(d, IDC_RV_RULES);
        settings = TextOf(d, IDC_RV_SETTINGS);
        result = TextOf(d, IDC_RV_RESULT);
        group = TextOf(d, IDC_RV_GROUP_NAME);
        takeEnabled = IsWindowEnabled(GetDlgItem(d, IDC_RV_SHOW_TAKE)) != 0;
        Shot("08-review");
        HandPressButton(d, IDC_RV_SUMMARY);
        HWND s = HandWaitForDialog(kSummaryTitle, 300, kShownOnly);
        summary = s != nullptr;
        if (s) {
            left = TextOf(s, IDC_SUM_LEFT);
            right = TextOf(s, IDC_SUM_RIGHT);
            Shot("09-summary");
            HandDialogReady(s);
            HandKey(VK_ESCAPE, 0);
            HandExpect([&] { return !IsWindow(s); }, "Escape closes the summary");
        }
        HandDialogReady(d);
        HandKey(VK_ESCAPE, 0);
        CloseLeftovers(&leftOpen);
    });
    Note("review: group '%s' rules '%s' settings '%s' result '%s'", Utf8(group).c_str(), Utf8(rules).c_str(),
         Utf8(settings).c_str(), Utf8(result).c_str());
    Note("summary: '%s' | '%s'", Utf8(left).c_str(), Utf8(right).c_str());
    Check(review, "review: dialog 225 opened from the sheet");
    Check(group == L"GUI買いシグナル", "review: the entry group of the sheet is shown");
    Check(rules.find(L"5日後の終値で返済") != std::wstring::npos, "review: the exit rules are listed");
    Check(settings.find(L"500,000") != std::wstring::npos, "review: the amount is shown with separators");
    Check(settings.find(L"全期間") != std::wstring::npos, "review: the whole period chosen last is shown");
    Check(!takeEnabled, "review: without a take-profit signal exit its radio button is disabled");
    Check(summary, "summary: dialog 226 opened from the review");
    Check(left.find(L"inf") == std::wstring::npos && right.find(L"inf") == std::wstring::npos &&
              right.find(L"nan") == std::wstring::npos,
          "summary: no figure reads inf or nan");
    Check(!leftOpen, "review: the keys closed both dialogs");
    Check(!g_groupEditCopyInUse, "review: the group edit copy is released");
}

}  // namespace

int RunBacktestMenu(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    SetWindowPos(frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
    RunProgramUntilIdle();
    NoSignalGroups(frame);
    BuildScenario(frame);
    EditorWithoutChange(frame);

    g_backtestThreads = 2;
    g_backtestObservers.beforeStock = HoldStock;
    g_backtestObservers.abortTaken = AbortTaken;
    const int refusedBefore = g_commandLog.refusedWhileLong;
    RunSeen seen;
    HWND first = RunFromMenu(frame, true, false, &seen);
    RunProgramUntilIdle();
    const SimSheet* sheet = SheetOf(first);
    Shot("05-result-sheet");
    Note("parameters: amount refused -> '%s', too large '%s', year refused -> '%s'", Utf8(seen.amountRefused).c_str(),
         Utf8(seen.amountTooLarge).c_str(), Utf8(seen.yearRefused).c_str());
    Note("progress: '%s' '%s'; sheet trades %d", Utf8(seen.progressDone).c_str(), Utf8(seen.progressCount).c_str(),
         sheet ? sheet->tradeCount : -1);
    Check(seen.params, "run: dialog 222 opened");
    Check(seen.amountRefused == L"10000", "run: an amount of 9,999 is replaced by 10000");
    Check(seen.amountTooLarge.find(L"大きすぎ") != std::wstring::npos, "run: an amount beyond 32 bits is refused");
    Check(!seen.yearRefused.empty() && seen.yearRefused != L"1990", "run: a from year before the data is refused");
    Check(seen.progress && seen.progressShown, "run: dialog 214 was shown during the run");
    Check(seen.progressDone.find(L"銘柄の検証を完了") != std::wstring::npos, "run: the stocks line follows the merge");
    Check(seen.captionsOverTheirBars, "run: each progress caption stands over its own bar");
    Check(TitleOf(first).find(L"部分結果") == std::wstring::npos, "run: a whole result has no partial mark");
    Check(!seen.leftOpen, "run: nothing was left open");
    Check(sheet && IsWindowVisible(first), "run: the result sheet is shown");
    Check(sheet && sheet->modified == 1, "run: the sheet is marked modified");
    Check(sheet && sheet->tradeCount > 0, "run: the sheet holds trades");
    Check(sheet && sheet->settings.purchaseAmount == 500000, "run: the sheet keeps the parameters");
    Check(IsWindow(frame), "run: quitting during the run was refused");
    Check(g_commandLog.refusedWhileLong >= refusedBefore + 4, "run: the long commands posted during the run were refused");
    Check(!IsBacktestRunning(), "run: the run has ended");

    RunSeen aborted;
    g_backtestThreads = 1;
    HWND second = RunFromMenu(frame, false, true, &aborted);
    RunProgramUntilIdle();
    const SimSheet* partial = SheetOf(second);
    Shot("07-aborted-sheet");
    Note("aborted: '%s'; trades %d of %d", Utf8(aborted.progressDone).c_str(), partial ? partial->tradeCount : -1,
         sheet ? sheet->tradeCount : -1);
    Check(aborted.progress, "abort: dialog 214 was shown");
    Check(partial && IsWindowVisible(second), "abort: the sheet of the aborted run is shown");
    Check(partial && sheet && partial->tradeCount < sheet->tradeCount, "abort: fewer trades than the whole run");
    Check(partial && partial->partialLastCode != 0, "abort: the sheet names the last stock merged before it");
    Note("aborted title: '%s'", Utf8(TitleOf(second)).c_str());
    Check(partial && partial->partialReason == kSheetPartialCancelled, "abort: the sheet is marked partial");
    Check(TitleOf(second).find(L"部分結果") != std::wstring::npos && TitleOf(second).find(L"中止") != std::wstring::npos,
          "abort: the title says the result is partial and why");
    g_backtestObservers.beforeStock = nullptr;
    g_backtestObservers.abortTaken = nullptr;

    if (first) ReviewAndSummary(first);

    // The sheets go without their save questions.
    for (HWND window : SimSheetWindows()) {
        if (SimSheetView* view = FindSimSheetView(window)) view->sheet->modified = 0;
        DestroyWindow(window);
    }
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}

// The time from OK in dialog 222 to the shown sheet (a hidden sheet, the
// run with its progress dialog and pumping, the tables read back, the
// sheet shown) against the engine alone on the same data, both with 8
// workers, in this process under Wine:
//   velmora_gui_driver backtestbench <data folder> <output folder>
// The scenario is the engine benchmark's: a buy when the first RSI is below
// 20 on a day the close fell by more than 8%, sold when the RSI is above
// 70 or at the open after 20 days.
int RunBacktestBench(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    HWND frame = StartProgramHere(argv[2]);
    if (!frame) return Finish();
    RunProgramUntilIdle();
    SetSignalGroup(kEntryGroup, kSignalShortBuy, L"RSI20",
                   {{kItemRsi, kCompareLess, kOperandConstant, 0, 20.0},
                    {kItemCloseChange, kCompareLess, kOperandConstant, 0, -8.0}});
    SetSignalGroup(kExitGroup, kSignalBuyExit, L"RSI70", {{kItemRsi, kCompareGreater, kOperandConstant, 0, 70.0}});
    Scenario& scenario = g_scenarioTable.scenarios[0];
    BuildDefaultScenario(&scenario, 0);
    scenario.entryGroup = kEntryGroup;
    scenario.takeProfitSignalExit = 1;
    scenario.takeProfitSignalGroup = kExitGroup;
    scenario.exitAtOpen = 1;
    scenario.openDays = 20;
    ResetBacktestSettings();
    g_backtestSettings.periodMode = kPeriodAllData;
    g_backtestThreads = 8;

    double engineSeconds = 0, menuSeconds = 0;
    int engineTrades = 0, menuTrades = 0;
    for (int round = 0; round < 2; ++round) {   // the second round of each is taken
        SimSheet* scratch = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
        const BacktestRun run = {nullptr, 8, {}};
        auto start = Clock::now();
        RunBacktestEngine(scenario, g_backtestSettings, run, scratch);
        engineSeconds = SecondsSince(start);
        engineTrades = scratch->tradeCount;
        free(scratch);

        start = Clock::now();
        HWND sheet = OpenSimSheet(nullptr, true);
        const int result = sheet ? RunBacktest(sheet) : 0;
        if (result) {
            ShowWindow(sheet, SW_SHOW);
            UpdateWindow(sheet);
        }
        menuSeconds = SecondsSince(start);
        menuTrades = SheetOf(sheet) ? SheetOf(sheet)->tradeCount : -1;
        RunProgramUntilIdle();
        if (SimSheetView* view = sheet ? FindSimSheetView(sheet) : nullptr) view->sheet->modified = 0;
        if (sheet) DestroyWindow(sheet);
    }
    Note("stocks %d, trades %d (menu %d)", g_stockTable->count, engineTrades, menuTrades);
    Note("engine alone %.3f s, OK to shown sheet %.3f s, ratio %.2f", engineSeconds, menuSeconds,
         engineSeconds > 0 ? menuSeconds / engineSeconds : 0.0);
    Check(engineTrades == menuTrades, "the run from the menu recorded the engine's trades");
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}
