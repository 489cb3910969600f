// The small dialogs of the main window and the indicator-parameter sheet,
// driven with real keys from a second thread while the program's own
// thread runs each modal loop. One table of (dialog, keys, expected state):
// pane heights 3 -> 5 and 250 -> 200, Cancel after changing only the memo
// spacing, the tidy's five lines, group moves at 0 and 123, RSI 500 -> 300
// and 1 -> 3, stochastics 31 -> 30, a colour change with no recompute, the
// remembered page (and one out of range), the pattern name in kanji, the
// window size's floor, and the data-source dialog's OK rule.
#include "GuiSupport_win.h"
#include "analysis/Groups.h"
#include "app/DataSourceDialog.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "chart/TrendLineCommands.h"
#include "chart/TrendLines.h"
#include "online/BrokerFiles.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Folder for the screenshots, set in RunDialogs before the first hand starts and only read by the
// hands.
std::string s_out;
// Starts at -1, so that the check for Cancel's 0 can pass only if RunDataSourceDialog really
// returned it.
int s_dataSourceResult = -1;
// The name of group 123 before the move, kept by the case's prepare step to be looked for at place
// 122 afterwards.
char s_lastGroupName[kGroupNameBytes];

// --- The hand: the second thread's input ----------------------------------------

std::wstring TextOf(HWND dialog, int id)
{
    // Zeroed, so a control that is not found reads as empty. Texts are cut at 255 characters, far
    // more than the short fields read here.
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

// Answers a message box of that caption with the button; false when none came.
bool Answer(const wchar_t* caption, int button, int tenths = kStepWaitMs / 100)
{
    // The wait is counted in tenths of a second, hence the default of kStepWaitMs / 100.
    HWND box = HandWaitForDialog(caption, tenths);
    if (!box) return false;
    HandWaitUntil([&] { return IsWindowVisible(box) != 0; });
    // Posted and not typed, so the answer does not depend on which window has the focus; and not
    // sent, so the hand does not wait inside the program's thread.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // Waits for the box to go, because the next question may have the same caption and a second
    // call would otherwise find this box again.
    HandWaitGone(box);
    return true;
}

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

// The control's text once the dialog has replaced the typed one, as it
// must when it leaves the field or refuses OK (waited for until it differs).
std::wstring TextReplacing(HWND dialog, int id, const wchar_t* typed)
{
    // The wait's result is not looked at: if the text never changes, the typed one is returned and
    // the case's comparison with the expected value fails.
    HandWaitUntil([&] { return TextOf(dialog, id) != typed; });
    return TextOf(dialog, id);
}

// --- The table -------------------------------------------------------------------

// What the hand saw while the dialog ran.
struct Seen {
    // texts and flags have no names, only positions: a case's expect reads them by index in the
    // order in which its keys pushed them. An entry added in the middle shifts the indices of
    // those after it.
    bool found = false;
    std::vector<std::wstring> texts;
    std::vector<bool> flags;
    bool leftOpen = false;
    std::atomic<bool> done{false};
};

// One row of the table. prepare runs first and may be null; open and keys then run side by side in
// the two threads; expect runs after the hand was joined, and only if the dialog was found.
struct Case {
    const char* name;
    const wchar_t* title;                              // the dialog's caption
    std::function<void(HWND)> prepare;                 // in the program's thread, before
    std::function<void(HWND)> open;                    // in the program's thread
    std::function<void(HWND, Seen*)> keys;             // in the hand's thread
    std::function<void(const Seen&)> expect;           // in the program's thread, after
};

// Queues the menu command and returns at once, so the dialog's modal loop starts later, from the
// pump in RunCase.
void Post(HWND frame, int command) { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0); }

// The hand's part of one case: finds the dialog by its caption, plays the keys and cleans up what
// they left open. done is set at the end on each path, even if no dialog came, because RunCase
// waits for it.
void Hand(const Case* c, Seen* seen)
{
    HWND dialog = HandWaitForDialog(c->title);
    seen->found = dialog != nullptr;
    if (dialog) {
        HandBringToFront(dialog);
        c->keys(dialog, seen);
        // A dialog the keys failed to close is closed here, so that the
        // program's thread comes back from its modal loop; the case fails.
        HandWaitGone(dialog);
        if (IsWindow(dialog)) {
            seen->leftOpen = true;
            // Both kinds of Cancel are posted because this function serves property sheets and
            // plain dialogs alike: the first message is the one for a sheet, the second the one
            // for an ordinary dialog.
            PostMessageW(dialog, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        // Nor may a question be left waiting after it.
        if (HWND box = HandWaitForDialogOrProgramIdle(L"お知らせ")) {
            // A case answers its own questions within its keys, so a box still found here was not
            // expected. It is cancelled to free the program's thread, and the case is marked as
            // failed.
            seen->leftOpen = true;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
    seen->done = true;
}

// Runs one case from a settled main window to its checks. The cases share one running program, so
// whatever a case leaves in the settings is what the next one starts from.
void RunCase(HWND frame, const Case& c)
{
    if (c.prepare) c.prepare(frame);
    SetForegroundWindow(frame);
    // The main window must be in front and its messages worked off before the hand starts, or keys
    // could go to a window left from the case before.
    RunProgramUntil([&] { return GetForegroundWindow() == frame; });
    RunProgramUntilIdle();
    Seen seen;
    // The hand starts before open is called, because open may itself run the modal loop and return
    // only when the dialog has closed, as the data-source case does.
    std::thread hand(Hand, &c, &seen);
    c.open(frame);
    RunProgramBesideHand([&] { return seen.done.load(); }, 4 * kStepWaitMs);
    // Joined before seen is read or goes out of scope: the thread holds a pointer to it, and its
    // vectors have no lock.
    hand.join();
    char what[160];
    snprintf(what, sizeof what, "%s: the dialog opened", c.name);
    Check(seen.found, what);
    snprintf(what, sizeof what, "%s: the keys closed the dialog and every question", c.name);
    Check(!seen.leftOpen, what);
    // Without a dialog, texts and flags are empty and the indices used in expect would lie outside
    // them; the failed check above already tells of it.
    if (seen.found) c.expect(seen);
}

// Puts the case's name in front of the message, so that a failed line in the result tells which
// dialog it belongs to. Longer texts are cut to the buffer.
void Expect(const char* caseName, bool ok, const char* what)
{
    char text[240];
    snprintf(text, sizeof text, "%s: %s", caseName, what);
    Check(ok, text);
}

// The sheet's page window and index.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
// A sheet is not asked for its index directly: its current page window is fetched and then turned
// into an index.
int CurrentPageIndex(HWND sheet)
{
    return static_cast<int>(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(CurrentPage(sheet)), 0));
}
// Selects the page and returns its window, since the edits are children of the page and not of the
// sheet. A page's window is made when it is first shown, so it is fetched only after the index and
// the visibility are right.
HWND ShowPage(HWND sheet, int index)
{
    SendMessageW(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    HandWaitUntil([&] { return CurrentPageIndex(sheet) == index && IsWindowVisible(CurrentPage(sheet)); });
    return CurrentPage(sheet);
}

constexpr wchar_t kSheetTitle[] = L"分析パラメータの変更...";
constexpr wchar_t kNotice[] = L"お知らせ";

// Settings the cases start from.
SettingsImage s_before;

// Replaces all trend lines with count flat ones on a single stock. Line i ends on 1 + i September
// at the price 1700 + 100 * i, so five lines run from 1700 to 2100 and no two are alike.
void AddTidyLines(int count)
{
    g_trendLines->count = 0;
    // Takes the sixth stock of the table, so the data folder must hold at least six.
    const PackedStockCode code = g_stockTable->records[5].info.code;
    for (int i = 0; i < count; ++i) {
        TrendLineRecord& line = g_trendLines->records[g_trendLines->count++];
        memset(&line, 0, sizeof line);
        line.code = code;
        line.date1 = PackDate(2026, 8, 3);
        line.date2 = PackDate(2026, 9, 1 + i);
        line.value1 = line.value2 = 1700 + 100 * i;
        line.penWidth = 2;
        line.subLineMask = 1;
    }
    g_trendLines->selectedCount = 0;
    SetUndoKind(UndoKind::TrendLines);   // as after an earlier deletion
}

// The order of the cases matters: "sheet reopens" needs the remembered page 5 and the stale marks
// that "sheet periods" leaves behind, and "sheet colour only" then clears those marks for itself.
std::vector<Case> MakeCases()
{
    std::vector<Case> cases;
    cases.push_back({"pane heights", L"指標の高さを変更...", nullptr,
                     [](HWND frame) { Post(frame, ID_OPTIONS_PANE_HEIGHTS); },
                     [](HWND d, Seen* seen) {
                         // The first edit is left with Tab, which must correct 3 to 5 at once. The
                         // second is confirmed with Enter while still in the edit, so there OK
                         // itself has to bring 250 down to 200.
                         HandTypeInto(d, IDC_PANE_HEIGHT_FIRST, L"3");
                         HandKey(VK_TAB);
                         seen->texts.push_back(TextReplacing(d, IDC_PANE_HEIGHT_FIRST, L"3"));
                         HandTypeInto(d, IDC_PANE_HEIGHT_FIRST + 1, L"250");
                         HandKey(VK_RETURN);
                     },
                     [](const Seen& seen) {
                         Note("pane heights: 3 shown as '%s'; stored %d and %d", Utf8(seen.texts[0]).c_str(),
                              g_settings.paneHeights[1], g_settings.paneHeights[2]);
                         Expect("pane heights", seen.texts[0] == L"5", "3 typed and left shows 5");
                         // The first edit of the dialog belongs to paneHeights[1], not to [0].
                         Expect("pane heights", g_settings.paneHeights[1] == 5 && g_settings.paneHeights[2] == 200,
                                "OK stores 5 and 250 as 200");
                     }});
    cases.push_back({"font sizes", L"フォントサイズの変更...",
                     [](HWND) { s_before = g_settings; },
                     [](HWND frame) { Post(frame, ID_OPTIONS_FONT_SIZES); },
                     [](HWND d, Seen* seen) {
                         HandTypeInto(d, IDC_FONT_SIZE_FIRST + 2, L"9");
                         HandKey(VK_TAB, 0);
                         // Looks at the settings while the dialog is still open: the new spacing
                         // must be in force before OK. The Escape that follows then has something
                         // to take back.
                         seen->flags.push_back(HandWaitUntil([] { return g_settings.memoLineSpacing == 9; }));
                         HandKey(VK_ESCAPE);
                     },
                     [](const Seen& seen) {
                         Expect("font sizes", seen.flags[0], "the memo spacing applied at once on leaving its edit");
                         Expect("font sizes",
                                g_settings.memoLineSpacing == s_before.memoLineSpacing &&
                                    g_settings.memoTextSize == s_before.memoTextSize &&
                                    g_settings.programFontSize == s_before.programFontSize,
                                "Cancel restored all three sizes");
                     }});
    cases.push_back({"tidy five lines", L"トレンドラインの整理...", [](HWND) { AddTidyLines(5); },
                     [](HWND frame) { Post(frame, ID_EDIT_TIDY_TREND_LINES); },
                     [](HWND d, Seen* seen) {
                         // The proposal and the made-lines text are read before any deletion; the
                         // latter is read once more after the two deletions and becomes texts[2].
                         seen->texts.push_back(TextOf(d, IDC_TIDY_COUNT));
                         seen->texts.push_back(TextOf(d, IDC_TIDY_MADE));
                         Shot("06-tidy");
                         // Each press deletes the proposed one line and is told in a box that must
                         // be answered before the next press: five lines become four, then three.
                         for (int twice = 0; twice < 2; ++twice) {
                             HandFocus(d, IDC_TIDY_DELETE);
                             HandKey(VK_SPACE);
                             seen->flags.push_back(Answer(kNotice, IDOK));
                         }
                         seen->texts.push_back(TextOf(d, IDC_TIDY_MADE));
                         HandKey(VK_ESCAPE);
                         // Third flag: Escape after deletions is also told in a box, which must be
                         // answered before the dialog is gone.
                         seen->flags.push_back(Answer(kNotice, IDOK));
                     },
                     [](const Seen& seen) {
                         Note("tidy: proposal '%s', '%s', after two deletions '%s'", Utf8(seen.texts[0]).c_str(),
                              Utf8(seen.texts[1]).c_str(), Utf8(seen.texts[2]).c_str());
                         Expect("tidy", seen.texts[0] == L"1", "five lines propose deleting 1");
                         Expect("tidy", seen.flags[0] && seen.flags[1], "each deletion was told");
                         Expect("tidy", seen.texts[2].find(L"3本") != std::wstring::npos, "three lines were left");
                         Expect("tidy", seen.flags[2], "Cancel told that every line came back");
                         Expect("tidy", g_trendLines->count == 5, "Cancel restored the five lines");
                         Expect("tidy", CurrentUndoKind() == UndoKind::Nothing, "the undo no longer holds the lines");
                         // Calls the undo although it holds nothing: lines brought back by Cancel
                         // must not come a second time, so the count has to stay at five.
                         UndoLastDelete();
                         Expect("tidy", g_trendLines->count == 5, "Ctrl+Z adds nothing afterwards");
                     }});
    cases.push_back({"group moves", L"グループの移動とコピー...",
                     [](HWND) { memcpy(s_lastGroupName, g_groupTable->groups[123].name, sizeof s_lastGroupName); },
                     [](HWND frame) { Post(frame, ID_OPTIONS_GROUP_MOVE_COPY); },
                     [](HWND d, Seen* seen) {
                         // Sends a key and waits until the list has reached the row. The program's
                         // thread handles the key later than it is sent, so the buttons read
                         // without this wait could still show the state of the row before.
                         const auto keyToRow = [d](int list, WORD key, int row) {
                             HandKey(key);
                             HandWaitUntil([&] { return ListSelection(d, list) == row; });
                         };
                         HandFocus(d, IDC_GROUP_SOURCE_LIST);
                         keyToRow(IDC_GROUP_SOURCE_LIST, VK_HOME, 0);
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDC_GROUP_UP)) != 0);
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDC_GROUP_DOWN)) != 0);
                         Shot("07-group-move");
                         // 123 is the last row: End must land there, and Down must then be
                         // disabled as Up was at row 0.
                         keyToRow(IDC_GROUP_SOURCE_LIST, VK_END, 123);
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDC_GROUP_UP)) != 0);
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDC_GROUP_DOWN)) != 0);
                         // Group 123 up one place (the selection follows it), then the copy
                         // mode looked at.
                         HandFocus(d, IDC_GROUP_UP);
                         // Space presses the focused Up button. The wait for row 122 shows both
                         // that the move was made and that the selection went with it.
                         keyToRow(IDC_GROUP_SOURCE_LIST, VK_SPACE, 122);
                         HandToggle(d, IDC_COPY_MODE);
                         HandFocus(d, IDC_GROUP_DESTINATION_LIST);
                         keyToRow(IDC_GROUP_DESTINATION_LIST, VK_HOME, 0);
                         // One key for each row with a wait after each, so the ninth press surely
                         // ends on row 9.
                         for (int k = 1; k <= 9; ++k) keyToRow(IDC_GROUP_DESTINATION_LIST, VK_DOWN, k);   // group 9, a ranking: automatic
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDC_COPY_CONDITIONS)) != 0);
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDC_COPY_MEMBERS)) != 0);
                         Shot("08-group-copy");
                         HandKey(VK_RETURN);
                     },
                     [](const Seen& seen) {
                         Expect("group moves", !seen.flags[0] && seen.flags[1], "group 0: up disabled, down enabled");
                         Expect("group moves", seen.flags[2] && !seen.flags[3], "group 123: up enabled, down disabled");
                         Expect("group moves", seen.flags[4] && !seen.flags[5],
                                "onto an automatic group: conditions yes, members no");
                         // The stored table is compared, not the list: the name that stood at 123
                         // before the dialog must now stand at 122, although the dialog was left
                         // in copy mode.
                         Expect("group moves", strcmp(g_groupTable->groups[122].name, s_lastGroupName) == 0,
                                "OK moved group 123 up to 122");
                     }});
    cases.push_back({"sheet periods", kSheetTitle,
                     [](HWND) {
                         // Page 0 is set so that the sheet opens there and the page remembered
                         // after OK can only come from the pages visited in this case.
                         s_before = g_settings;
                         g_settings.parameterSheetPage = 0;
                     },
                     [](HWND frame) { Post(frame, ID_OPTIONS_PARAMETERS); },
                     [](HWND sheet, Seen* seen) {
                         Shot("01-sheet-ma");
                         HWND page = ShowPage(sheet, 2);
                         // 500 lies above the upper bound and must come back as 300; the 1 typed
                         // into the next edit lies below the lower bound and must come back as 3.
                         HandTypeInto(page, 10012, L"500");
                         HandKey(VK_TAB);
                         seen->texts.push_back(TextReplacing(page, 10012, L"500"));
                         HandTypeInto(page, 10013, L"1");
                         HandKey(VK_TAB);
                         seen->texts.push_back(TextReplacing(page, 10013, L"1"));
                         page = ShowPage(sheet, 4);
                         HandTypeInto(page, 10042, L"0");
                         HandKey(VK_TAB);
                         // Read without waiting for a change, because 0 is a permitted value here
                         // and must stay as typed.
                         seen->texts.push_back(TextOf(page, 10042));
                         Shot("02-sheet-deviation");
                         // Visited before page 5, so that the remembered page can be told apart:
                         // after 0, 2, 4, 11 and 5, the last page opened is 5 while the highest is
                         // 11.
                         page = ShowPage(sheet, 11);
                         Shot("03-sheet-bollinger");
                         page = ShowPage(sheet, 5);
                         HandTypeInto(page, 10011, L"31");
                         HandKey(VK_TAB);
                         seen->texts.push_back(TextReplacing(page, 10011, L"31"));
                         PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                         // Answered with Cancel, so nothing is recalculated and both marks stay
                         // set, as the check below and the next case need them.
                         seen->flags.push_back(Answer(kNotice, IDCANCEL));
                     },
                     [](const Seen& seen) {
                         Note("sheet: RSI 500 -> '%s', 1 -> '%s', m 0 -> '%s', stochastics 31 -> '%s'",
                              Utf8(seen.texts[0]).c_str(), Utf8(seen.texts[1]).c_str(), Utf8(seen.texts[2]).c_str(),
                              Utf8(seen.texts[3]).c_str());
                         Expect("sheet", seen.texts[0] == L"300" && seen.texts[1] == L"3", "RSI 500 shows 300, 1 shows 3");
                         Expect("sheet", seen.texts[2] == L"0", "a deviation m of 0 is kept");
                         Expect("sheet", seen.texts[3] == L"30", "stochastics 31 shows 30");
                         const IndicatorParams& daily = g_settings.indicatorParams[0];
                         // The four edits seen from the stored side, in the first parameter set:
                         // entries 8 and 9 are the two RSI periods, 17 the deviation's m and 20
                         // the stochastics period.
                         Expect("sheet", daily.entries[8] == 300 && daily.entries[9] == 3 && daily.entries[20] == 30 &&
                                             daily.entries[17] == 0,
                                "OK stored the clamped periods");
                         Expect("sheet", g_settings.recalculationNeeded != 0 && g_settings.scenarioStale != 0,
                                "a period change set both marks");
                         Expect("sheet", seen.flags[0], "the recalculation question followed");
                         Note("remembered page after OK: %d", g_settings.parameterSheetPage);
                         Expect("sheet", g_settings.parameterSheetPage == 5,
                                "the page most recently opened for the first time is remembered");
                     }});
    // No prepare step: the page and the stale marks are those that the case before left in the
    // settings.
    cases.push_back({"sheet reopens", kSheetTitle, nullptr, [](HWND frame) { Post(frame, ID_OPTIONS_PARAMETERS); },
                     [](HWND sheet, Seen* seen) {
                         // Read before any page is chosen, so it shows where the sheet opened by
                         // itself.
                         seen->flags.push_back(CurrentPageIndex(sheet) == 5);
                         HandKey(VK_ESCAPE);
                         // The indicators are still stale from the last case: the question comes again.
                         seen->flags.push_back(Answer(kNotice, IDCANCEL));
                     },
                     [](const Seen& seen) {
                         Expect("sheet reopens", seen.flags[0], "on the remembered page 5");
                         Expect("sheet reopens", seen.flags[1], "Cancel still ends with the recalculation question");
                     }});
    cases.push_back({"sheet colour only", kSheetTitle,
                     [](HWND) {
                         s_before = g_settings;
                         // Both marks are cleared first, so that one found set afterwards can only
                         // come from the colour change.
                         g_settings.recalculationNeeded = 0;
                         g_settings.scenarioStale = 0;
                         g_settings.parameterSheetPage = 99;   // as from an older file
                     },
                     [](HWND frame) { Post(frame, ID_OPTIONS_PARAMETERS); },
                     [](HWND sheet, Seen* seen) {
                         // 99 is no page of the sheet, so it must fall back to page 0 and not fail
                         // to open.
                         seen->flags.push_back(CurrentPageIndex(sheet) == 0);
                         HWND page = CurrentPage(sheet);
                         HWND cell = GetDlgItem(page, 900);
                         seen->flags.push_back(cell != nullptr);
                         // Without the cell no third flag is pushed, which is why expect tests the
                         // size of flags before it reads flags[2].
                         if (cell) {
                             RECT box;
                             GetWindowRect(cell, &box);
                             // Posted and not sent: the click opens a modal picker, and a sent
                             // message would hold the hand until that picker was closed.
                             PostMessageW(cell, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                             HWND picker = nullptr;
                             HandWaitUntil([&] {
                                 HWND top = GetForegroundWindow();
                                 // The picker is known by what it is, not by its caption: a window
                                 // in front that is not the sheet and has the edit 706 to be typed
                                 // into.
                                 if (top && top != sheet && GetDlgItem(top, 706)) picker = top;
                                 return picker != nullptr;
                             });
                             if (picker) HandBringToFront(picker);
                             seen->flags.push_back(picker != nullptr);
                             if (picker) {
                                 HandTypeInto(picker, 706, L"12");   // the red part
                                 HandKey(VK_TAB);
                                 PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                 HandWaitGone(picker);
                             }
                         }
                         // No question is answered after this OK. If one came all the same, Hand
                         // would find it left over and fail the case.
                         PostMessageW(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                         HandWaitGone(sheet);
                     },
                     [](const Seen& seen) {
                         Expect("colour", seen.flags[0], "a remembered page of 99 opens page 0");
                         Expect("colour", seen.flags[1], "page 0 holds its colour cells");
                         Note("colour picker %s; palette 19 %06x -> %06x", seen.flags.size() > 2 && seen.flags[2] ? "opened" : "not seen",
                              s_before.palette[19], g_settings.palette[19]);
                         // Compared only if the picker was seen; otherwise the note above is the
                         // only trace that the colour was not changed.
                         if (seen.flags.size() > 2 && seen.flags[2])
                             Expect("colour", g_settings.palette[19] != s_before.palette[19], "OK kept the new colour");
                         Expect("colour", g_settings.recalculationNeeded == 0 && g_settings.scenarioStale == 0,
                                "a colour change recomputes nothing");
                         Expect("colour", memcmp(g_settings.indicatorParams, s_before.indicatorParams,
                                                 sizeof s_before.indicatorParams) == 0,
                                "no period changed");
                     }});
    cases.push_back({"pattern name", L"画面パターン名変更...",
                     [](HWND) { g_frame.patternPopupIndex = g_settings.currentPattern; },
                     [](HWND frame) { Post(frame, ID_PATTERN_RENAME); },
                     [](HWND d, Seen* seen) {
                         // Delete empties the edit only if the whole name is selected when the
                         // dialog opens; the Enter that follows then tries to confirm an empty
                         // name.
                         HandKey(VK_DELETE);
                         HandKey(VK_RETURN);
                         seen->flags.push_back(IsWindowVisible(d) != 0);
                         // Thirty times U+4E9C, which takes two bytes in code page 932 (88 9F), so
                         // the typed name would need 60 bytes.
                         std::wstring kanji(30, L'\u4E9C');
                         HandTypeInto(d, IDC_PATTERN_NAME, kanji.c_str());
                         HandKey(VK_RETURN);
                     },
                     [](const Seen& seen) {
                         const char* name = g_settings.screenPatterns[g_settings.currentPattern].name;
                         Note("pattern name: %d bytes", static_cast<int>(strlen(name)));
                         Expect("pattern name", seen.flags[0], "an empty name keeps the dialog open");
                         // Of the 60 bytes 30 are kept, which is 15 characters. Bytes 28 and 29
                         // must be a full pair 88 9F: a cut in the middle of a character would
                         // leave a lone lead byte at the end.
                         Expect("pattern name",
                                strlen(name) == 30 && static_cast<uint8_t>(name[28]) == 0x88 &&
                                    static_cast<uint8_t>(name[29]) == 0x9F,
                                "30 kanji are cut to 15 whole characters");
                     }});
    cases.push_back({"window size", L"ENTER SCREEN SIZE", nullptr,
                     [](HWND frame) { Post(frame, ID_PATTERN_SIZE_ENTERED); },
                     [](HWND d, Seen* seen) {
                         HandTypeInto(d, IDC_SCREEN_WIDTH, L"10");
                         HandKey(VK_RETURN);
                         // Refusing means that Enter puts the smallest width, 64, into the edit
                         // and keeps the dialog open; the flag pushed next records the second
                         // half.
                         seen->texts.push_back(TextReplacing(d, IDC_SCREEN_WIDTH, L"10"));
                         seen->flags.push_back(IsWindowVisible(d) != 0);
                         HandTypeInto(d, IDC_SCREEN_WIDTH, L"900");
                         HandTypeInto(d, IDC_SCREEN_HEIGHT, L"600");
                         HandKey(VK_RETURN);
                     },
                     [](const Seen& seen) {
                         RECT frameRect;
                         // The outer size of the window is measured, with caption and borders,
                         // because that is what the entered 900 x 600 must give.
                         GetWindowRect(g_frameWindows.frame, &frameRect);
                         Note("window size: refused width shown '%s', frame %ldx%ld", Utf8(seen.texts[0]).c_str(),
                              frameRect.right - frameRect.left, frameRect.bottom - frameRect.top);
                         Expect("window size", seen.flags[0] && seen.texts[0] == L"64", "a width of 10 is refused as 64");
                         Expect("window size",
                                frameRect.right - frameRect.left == 900 && frameRect.bottom - frameRect.top == 600,
                                "OK with 900 x 600 sized the main window");
                         // Gives the main window a larger size again, so that the case after this
                         // one does not run over the small frame.
                         SetWindowPos(g_frameWindows.frame, HWND_TOP, 10, 10, 1240, 770, SWP_SHOWWINDOW);
                     }});
    // Writes a mark into the session block that the hand later overwrites. Any value other than
    // the hand's 0 would do, since it only has to show whether Cancel restored the block.
    cases.push_back({"data source", L"データ取得先の設定...", [](HWND) { g_brokerSession.requestUrl[6] = 0x5A; },
                     [](HWND) { s_dataSourceResult = RunDataSourceDialog(); },
                     [](HWND d, Seen* seen) {
                         // The OK button is looked at three times: with the dialog as opened, with
                         // the real-time box ticked, and with both broker edits filled. Ticking
                         // must disable it and the two edits must enable it again.
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDOK)) != 0);
                         HandToggle(d, IDC_SOURCE_REALTIME);
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDOK)) != 0);
                         HandTypeInto(d, IDC_BROKER_ID, L"user");
                         HandTypeInto(d, IDC_BROKER_PASSWORD, L"pw");
                         seen->flags.push_back(IsWindowEnabled(GetDlgItem(d, IDOK)) != 0);
                         Shot("05-data-source");
                         // Done while the dialog is open, so the copy that Cancel puts back must
                         // have been taken before this moment.
                         g_brokerSession.requestUrl[6] = 0;   // as if a login had changed the session
                         HandKey(VK_ESCAPE);
                     },
                     [](const Seen& seen) {
                         Expect("data source", seen.flags[0], "source 0 alone may be confirmed");
                         Expect("data source", !seen.flags[1], "the real-time box without broker logins disables OK");
                         Expect("data source", seen.flags[2], "both broker edits filled enable OK");
                         Expect("data source", s_dataSourceResult == 0, "Cancel returns 0");
                         Expect("data source", g_brokerSession.requestUrl[6] == 0x5A, "Cancel put the session block back");
                     }});
    return cases;
}

}  // namespace

// Takes the data folder from argv[2] and the result folder from argv[3]; returns 2 if an argument
// is missing or the result cannot be opened, else what Finish returns.
int RunDialogs(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    // One program serves the whole table, and a failed case does not stop the run; the later cases
    // are still played, on the state it left.
    for (const Case& c : MakeCases()) RunCase(frame, c);
    SendMessageW(frame, WM_CLOSE, 0, 0);
    // Lets the program work off what closing the frame has queued before the result is finished.
    RunProgramUntilIdle();
    return Finish();
}
