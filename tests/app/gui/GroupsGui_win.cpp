// The group dialogs with real input, each driven from a second thread
// while the program's own thread runs the modal loops: the group settings
// opened from the stock list's pop-up, a condition added with keys and the
// group renamed; the clipboard copy with names and the bullet, read back;
// the import of a code list in both widths and of full-width codes alone;
// and the signal file editor, where two groups and a scenario are copied,
// saved, the dialog closed and the file opened again, and Down on the
// closed manual-group combo changes no group.
#include "GuiSupport_win.h"
#include "analysis/ExtractConditions.h"
#include "analysis/GroupExtraction.h"
#include "analysis/Groups.h"
#include "analysis/SignalFile.h"
#include "app/ChartSlots.h"
#include "app/FrameLoopHooks.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "app/PatternCommands.h"
#include "app/StockLists.h"
#include "simulator/Scenarios.h"
#include "stockdb/SettingsImage.h"
#include "stockdb/StockTable.h"
#include "../../../resources/ResourceIds.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Taken from the command line in RunGroups before a case runs: s_out receives the pictures, s_data
// is the data directory in which the import lists and the signal file are written. The hand's
// thread reads both.
std::string s_out;
std::string s_data;
constexpr int kManual = 30;          // the chart's group in the settings case
constexpr int kCopied = 31;          // copied to the clipboard, imported into
constexpr int kBuy = 40, kSell = 41; // automatic groups with a signal kind
constexpr int kTarget = 35;          // a manual group the editor must leave alone
constexpr int kUser = 33, kFull = 34; // on membership of kCopied; twenty conditions
// The caption by which Answer finds the program's own message boxes.
constexpr wchar_t kTitle[] = L"Velmora22";

// --- The hand ---------------------------------------------------------------------

// The dialog of the caption, brought to the front before the hand types.
HWND WaitForFrontDialog(const wchar_t* title, int tenths = kStepWaitMs / 100)
{
    // Null when no such dialog appears in time, which callers test before they type. The limit is
    // counted in tenths of a second, hence the default of kStepWaitMs divided by 100.
    HWND window = HandWaitForDialog(title, tenths, true);
    if (window) HandBringToFront(window);
    return window;
}

// A button pressed with the space bar, as a user tabbing to it would.
void Press(HWND dialog, int id)
{
    // The space bar reaches whichever control has the focus, so the focus is moved first and the
    // dialog must be the one in front.
    HandFocus(dialog, id);
    HandKey(VK_SPACE);
}

bool Answer(const wchar_t* caption, int button)
{
    // The button's command is posted rather than sent, so the hand does not block inside the box's
    // thread. True means that the box came and also went away.
    HWND box = WaitForFrontDialog(caption);
    if (!box) return false;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return HandWaitGone(box);
}

// A dialog of the caption other than the one given, shown.
HWND OtherDialog(const wchar_t* title, HWND besides)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", title); window;
         window = FindWindowExW(nullptr, window, L"#32770", title))
        if (window != besides && IsWindowVisible(window)) return window;
    return nullptr;
}

// A file chosen in the common open or save dialog: its name typed into the
// focused name box, Enter.
bool ChooseFile(const wchar_t* title, const std::string& path)
{
    HWND dialog = WaitForFrontDialog(title);
    if (!dialog) return false;
    // Each byte of the path becomes one wide character, which is right only for ASCII paths.
    HandType(std::wstring(path.begin(), path.end()).c_str());
    HandKey(VK_RETURN);
    // Overwriting asks first.
    HWND confirm = nullptr;
    // Two outcomes end the wait: the dialog closes, or a second dialog with the same caption asks
    // about overwriting. For a new name or a file being opened confirm stays null and the answer
    // below is skipped.
    HandWaitUntil([&] { return !IsWindow(dialog) || (confirm = OtherDialog(title, dialog)) != nullptr; });
    if (confirm) {
        PostMessageW(confirm, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        HandWaitGone(confirm);
    }
    return HandWaitGone(dialog);
}

void Shot(const char* name) { SaveScreenshot(s_out + "\\" + name + ".bmp"); }

// The hand appends one flag per step, in order, and returns early when a dialog is missing. The
// vector may therefore be shorter than planned, so the checks test its size before they index it;
// a step not reached counts as failed.
struct Seen {
    std::vector<bool> flags;
    bool done = false;
};

// The program's thread runs open() and its modal loops while the hand works.
void Drive(const std::function<void()>& open, const std::function<void(Seen*)>& hand, Seen* seen)
{
    // Started before open(), because open() may itself stay inside a menu's or dialog's loop until
    // the hand has dealt with it.
    std::thread worker([&] {
        hand(seen);
        seen->done = true;
    });
    open();
    // Covers commands that open() merely posted: they run in here. The join follows, so the flags
    // are complete when Drive returns, and the last idle run lets the program finish what the
    // closing dialog left behind.
    RunProgramUntil([&] { return seen->done; }, 45000);
    worker.join();
    RunProgramUntilIdle();
}

// --- Checks ------------------------------------------------------------------------

bool BitsAgree()
{
    // Membership is held twice, as a list of codes in each group and as bits on each stock. Every
    // stock is compared with every group, so both a stale bit and a missing one are found.
    for (int i = 0; i < g_stockTable->count; ++i)
        for (int g = 0; g < kGroupCount; ++g) {
            const bool listed = IndexOfStockInGroup(g_groupTable, g, g_stockTable->records[i].info.code) >= 0;
            if (listed != HasMembershipBit(i, g)) return false;
        }
    return true;
}

int ListRows(int slot) { return static_cast<int>(SendMessageW(g_frameWindows.stockLists[slot], LB_GETCOUNT, 0, 0)); }

void ShowGroupInChart(int g)
{
    // The slot is selected before its group changes, because the commands posted afterwards open
    // their dialogs on the group of the selected chart.
    g_frame.selectedSlot = 0;
    OnGroupComboChanged(0, g);
    RunProgramUntilIdle();
}

std::string Members(int g)
{
    // The codes keep the order of the list with one blank between them, such as "1301 7203 9984";
    // an empty group gives an empty string.
    std::string text;
    const StockGroup& group = g_groupTable->groups[g];
    for (int m = 0; m < group.memberCount; ++m) {
        if (m) text += ' ';
        text += CodeText(group.members[m]);
    }
    return text;
}

// --- The cases ---------------------------------------------------------------------

void GroupSettingsCase(HWND frame)
{
    StockGroup& group = g_groupTable->groups[kManual];
    group.marketMask = 0;   // the dialog's boxes choose the markets
    group.memberCount = 0;
    // Takes the stocks at rows 0, 5, 10 and 15, so the table must hold at least 16.
    for (int i = 0; i < 4; ++i) group.members[group.memberCount++] = g_stockTable->records[i * 5].info.code;
    // The member list was written directly, so the stocks' bits have to be brought into line with
    // it before the program uses the group.
    SyncMembershipBits(kManual);
    ShowGroupInChart(kManual);
    HWND list = g_frameWindows.stockLists[0];
    RECT box;
    GetWindowRect(list, &box);
    // A little inside the list's upper left corner, to land on a row near the top.
    const POINT point = {box.left + 20, box.top + 8};
    Seen seen;
    // The click opens the pop-up on the program's thread, while the hand looks for its window from
    // the other one.
    Drive([&] { ClickAt(point, true); },
          [&](Seen* s) {
              // The pop-up's item "グループの設定を変更...".
              HWND popup = nullptr;
              HandWaitUntil([&] { return (popup = VisibleMenuWindow()) != nullptr; });
              // Leaves without a flag, so both checks on the dialogs fail.
              if (!popup) return;
              ShootMenu(popup, s_out + "\\01-group-popup.bmp");
              // The item's position is looked up by its command, so the case does not depend on
              // the order of the menu.
              HandChooseMenuItem(popup, MenuItemPosition(MenuOfWindow(popup), ID_OPTIONS_GROUP_SETTINGS));
              HWND dialog = WaitForFrontDialog(L"グループ設定...");
              s->flags.push_back(dialog != nullptr);
              if (!dialog) return;
              // Comes before the market boxes, which a manual group keeps hidden. They all start
              // cleared because marketMask was set to 0, so toggling each one once switches it on.
              HandToggle(dialog, IDC_GS_AUTOMATIC);
              for (int box : {IDC_GS_PRIME, IDC_GS_STANDARD, IDC_GS_GROWTH, IDC_GS_TOKYO, IDC_GS_INDEX}) HandToggle(dialog, box);
              Press(dialog, IDC_GS_ADD);
              HWND condition = WaitForFrontDialog(L"自動抽出条件設定...");
              s->flags.push_back(condition != nullptr);
              if (condition) {
                  // Only the constant is typed. The left operand, the comparison and the kind of
                  // the right operand stay as the dialog offers them, and the check on the first
                  // condition expects those to be close, greater and constant.
                  HandTypeInto(condition, IDC_CONDITION_CONSTANT, L"1500");
                  Shot("03-condition-161");
                  HandKey(VK_RETURN);
                  // The next button press needs the settings dialog to be active again, so the
                  // hand waits until this one has gone.
                  HandWaitGone(condition);
              }
              Press(dialog, IDC_GS_RENAME);
              if (HWND rename = WaitForFrontDialog(L"グループ名変更...")) {
                  HandType(L"\u5927\u578b\u682a");   // 大型株
                  HandKey(VK_RETURN);
                  HandWaitGone(rename);
              }
              HandBringToFront(dialog);
              Shot("02-group-settings-268");
              HandFocus(dialog, IDOK);
              HandKey(VK_RETURN);
          },
          &seen);
    Check(seen.flags.size() > 0 && seen.flags[0], "268 opened from the stock list's pop-up");
    Check(seen.flags.size() > 1 && seen.flags[1], "161 opened from 追加...");
    const StockGroup& live = g_groupTable->groups[kManual];
    Note("group %d: automatic %d, conditions %d, first {%d, %d, %d, %.1f}, %d members, name bytes %02x%02x", kManual,
         live.automatic, live.conditionCount, live.conditions[0].left, live.conditions[0].comparison,
         live.conditions[0].right, live.conditions[0].constant, live.memberCount,
         static_cast<unsigned char>(live.name[0]), static_cast<unsigned char>(live.name[1]));
    Check(live.automatic == 1 && live.conditionCount == 1, "the group became automatic with one condition");
    Check(live.conditions[0].left == 0 && live.conditions[0].comparison == kCompareGreater &&
              live.conditions[0].right == kOperandConstant && live.conditions[0].constant == 1500.0,
          "the condition is close > 1500");
    // The name is kept in code page 932, two bytes for each of the three characters typed.
    Check(strcmp(live.name, "\x91\xe5\x8c\x5e\x8a\x94") == 0, "the group was renamed");
    // Counted anew from the group's condition instead of being compared with a fixed number, so
    // the check holds for whatever prices the data directory contains.
    int expected = 0;
    for (int i = 0; i < g_stockTable->count; ++i) expected += StockMeetsGroupConditions(g_groupTable, kManual, i) ? 1 : 0;
    Note("members %d, stocks meeting the condition %d, list rows %d", live.memberCount, expected, ListRows(0));
    // The five bits make 0x0F80. Equality also shows that no other market was switched on.
    Check(live.marketMask == (0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x0080), "the five enabled market boxes set their bits");
    Check(live.memberCount == expected && ListRows(0) == live.memberCount, "members and list follow the condition");
    Check(BitsAgree(), "membership bits agree with the member lists");
}

void ClipboardCase(HWND frame)
{
    StockGroup& group = g_groupTable->groups[kCopied];
    group.automatic = 0;
    group.memberCount = 0;
    // Three known stocks in table order, from which the expected text is built again further down.
    for (int i = 0; i < 3; ++i) group.members[group.memberCount++] = g_stockTable->records[i].info.code;
    SyncMembershipBits(kCopied);
    ShowGroupInChart(kCopied);
    Seen seen;
    Drive([&] { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_GROUP_COPY_CODES, 0), 0); },
          [&](Seen* s) {
              HWND dialog = WaitForFrontDialog(L"コピーするテキストの構成を選択してください");
              s->flags.push_back(dialog != nullptr);
              if (!dialog) return;
              // The dialog may open with choices kept from earlier, so a box is toggled only when
              // it is not checked yet; a blind toggle could switch it off.
              for (int choice : {IDC_COPY_CODES_NAMES, IDC_COPY_BULLET})
                  if (IsDlgButtonChecked(dialog, choice) != BST_CHECKED) HandToggle(dialog, choice);
              HandFocus(dialog, IDOK);
              HandKey(VK_RETURN);
              // After OK the program reports the copy in a box of its own, which has to be
              // answered before its thread goes on.
              s->flags.push_back(Answer(kTitle, IDOK));
          },
          &seen);
    Check(seen.flags.size() > 1 && seen.flags[0] && seen.flags[1], "313 ran and the copy was reported");
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        // One line is the two-byte bullet, the code, one blank, the name and a single LF, in the
        // bytes of code page 932.
        expected.append("\x81\x45").append(CodeText(group.members[i])).append(" ");
        expected.append(g_stockTable->records[i].info.name).append("\n");
    }
    std::string bytes;
    std::wstring wide;
    // If the clipboard can't be opened, or lacks a format, the string concerned stays empty and
    // its check fails.
    if (OpenClipboard(frame)) {
        if (HANDLE text = GetClipboardData(CF_TEXT)) {
            // The text is copied while the memory is locked. The handle still belongs to the
            // clipboard and must not be freed here.
            bytes = static_cast<const char*>(GlobalLock(text));
            GlobalUnlock(text);
        }
        if (HANDLE text = GetClipboardData(CF_UNICODETEXT)) {
            wide = static_cast<const wchar_t*>(GlobalLock(text));
            GlobalUnlock(text);
        }
        CloseClipboard();
    }
    Note("clipboard: %zu bytes, %zu wide characters", bytes.size(), wide.size());
    Check(bytes == expected, "CF_TEXT holds three bullet lines with names, each ending in one LF");
    // Windows derives the wide text from CF_TEXT when only that was placed. The bullet must arrive
    // as one character, and no CR may have been added before the LF.
    Check(!wide.empty() && wide[0] == L'\u30fb' && wide.find(L'\r') == std::wstring::npos, "CF_UNICODETEXT is the converted text");
    Check(g_settings.groupCopyOptions[0] == 1 && g_settings.groupCopyOptions[1] == 1, "the choices were kept");
}

void WriteDataFileBytes(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the CR LF pairs and the code page 932 bytes exactly as the caller gave
    // them.
    FILE* file = fopen((s_data + "\\" + name).c_str(), "wb");
    if (!file) return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void ImportCase(HWND frame, const char* name, const std::string& bytes, const char* members)
{
    WriteDataFileBytes(name, bytes);
    ShowGroupInChart(kCopied);
    Seen seen;
    Drive([&] { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_GROUP_IMPORT, 0), 0); },
          [&](Seen* s) {
              // The program asks its question before it shows the file dialog, so the two are
              // answered in this order.
              s->flags.push_back(Answer(kTitle, IDYES));
              s->flags.push_back(ChooseFile(L"\u9298\u67c4\u30b3\u30fc\u30c9\u306e\u30ea\u30b9\u30c8\u30d5\u30a1\u30a4\u30eb\u3092\u958b\u304f",
                                            s_data + "\\" + name));
          },
          &seen);
    char what[160];
    // The buffer is used for two messages; the first check runs before the second text overwrites
    // it.
    snprintf(what, sizeof what, "import %s: the question and the file dialog came", name);
    Check(seen.flags.size() > 1 && seen.flags[0] && seen.flags[1], what);
    Note("import %s: members '%s', rows %d", name, Members(kCopied).c_str(), ListRows(0));
    snprintf(what, sizeof what, "import %s: the group holds %s", name, members);
    // The comparison is exact, so members left over from an earlier case would show up as well as
    // missing ones. The list beside the chart must have as many rows as the group has members.
    Check(Members(kCopied) == members && ListRows(0) == g_groupTable->groups[kCopied].memberCount, what);
    Check(BitsAgree(), "membership bits agree after the import");
}

// The rules of 268's controls: a group used as an operand by another
// cannot become automatic; 20 conditions leave no room to add; a signal
// operand locks the signal kind; three market boxes show but stay disabled;
// a manual group hides the automatic controls; "規定値に戻す" empties the
// preview and, on OK, the live members.
void GroupSettingsRulesCase(HWND frame)
{
    StockGroup& user = g_groupTable->groups[kUser];
    user.automatic = 1;
    user.conditionCount = 1;
    // The operand is the first group operand plus 31, which stands for membership of kCopied. This
    // is what makes kCopied a group in use by another.
    user.conditions[0] = ExtractCondition{static_cast<int16_t>(kOperandFirstGroup + kCopied), kCompareMember,
                                          kOperandConstant, 0, 0.0};
    StockGroup& full = g_groupTable->groups[kFull];
    full.automatic = 1;
    full.marketMask = 0xFFFF;
    full.conditionCount = kMaxConditions;
    for (ExtractCondition& condition : full.conditions) condition = ExtractCondition{0, kCompareGreater, kOperandConstant, 0, 1.0};
    // Replaces the last of the identical conditions, so the count stays at the maximum while the
    // group also gains a signal operand. One group thus serves both rules.
    full.conditions[kMaxConditions - 1] = ExtractCondition{kOperandAnySignal, 0, kOperandConstant, 0, 0.0};
    ShowGroupInChart(kCopied);
    // The members come from the import that ran before. Without them the reset at the end would
    // prove nothing.
    Check(g_groupTable->groups[kCopied].memberCount > 0, "the group to reset has members");
    Seen seen;
    Drive([&] { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_OPTIONS_GROUP_SETTINGS, 0), 0); },
          [&](Seen* s) {
              HWND d = WaitForFrontDialog(L"グループ設定...");
              s->flags.push_back(d != nullptr);
              if (!d) return;
              // Both helpers ask the control at the moment of the call, so they can be used again
              // after each change of group.
              auto enabled = [d](int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; };
              auto visible = [d](int id) { return IsWindowVisible(GetDlgItem(d, id)) != FALSE; };
              // From here on the flags must keep the order of the texts in what[], which are
              // matched to them by index.
              s->flags.push_back(!enabled(IDC_GS_AUTOMATIC));
              HandFocus(d, IDC_GS_GROUP);
              const int copiedRow = ComboSelection(d, IDC_GS_GROUP);
              // Three steps, from group 31 to group 34. The wait that follows makes sure the
              // queued keys have been handled before the controls are examined.
              for (int step = 0; step < kFull - kCopied; ++step) HandKey(VK_DOWN);
              HandExpect([&] { return ComboSelection(d, IDC_GS_GROUP) == copiedRow + (kFull - kCopied); },
                         "the keys step to the group of twenty conditions");
              Shot("06-group-settings-full-group");
              s->flags.push_back(!enabled(IDC_GS_ADD) && !enabled(IDC_GS_SIGNAL_KIND));
              // The group's mask has every bit set, so the disabled boxes are not a matter of the
              // group's own choice of markets; the enabled prime box serves as the contrast.
              s->flags.push_back(visible(IDC_GS_NAGOYA) && !enabled(IDC_GS_NAGOYA) && !enabled(IDC_GS_HERCULES) &&
                                 !enabled(IDC_GS_MOTHERS) && enabled(IDC_GS_PRIME));
              HandFocus(d, IDC_GS_GROUP);
              for (int step = 0; step < kFull - kCopied; ++step) HandKey(VK_UP);
              HandExpect([&] { return ComboSelection(d, IDC_GS_GROUP) == copiedRow; }, "the keys step back to the group to reset");
              // Back on kCopied, which is manual.
              s->flags.push_back(!visible(IDC_GS_CONDITIONS) && !visible(IDC_GS_PRIME) && !visible(IDC_GS_SIGNAL_KIND));
              Press(d, IDC_GS_RESET);
              HandWaitUntil([&] { return SendDlgItemMessageW(d, IDC_GS_RESULT, LB_GETCOUNT, 0, 0) == 0; });
              // The count is read again instead of relying on the wait, so a timeout gives a false
              // flag.
              s->flags.push_back(SendDlgItemMessageW(d, IDC_GS_RESULT, LB_GETCOUNT, 0, 0) == 0);
              HandFocus(d, IDOK);
              HandKey(VK_RETURN);
          },
          &seen);
    const char* const what[] = {"268 opened", "1106 disabled for a group another group uses",
                                "20 conditions: no 追加, a signal operand: no signal kind",
                                "名証, ヘラクレス, マザーズ shown but disabled",
                                "a manual group hides the automatic controls", "規定値に戻す empties the preview"};
    // Each rule is reported under its own text, and rules the hand did not reach are reported as
    // failed.
    for (size_t k = 0; k < std::size(what); ++k) Check(seen.flags.size() > k && seen.flags[k], what[k]);
    Check(g_groupTable->groups[kCopied].memberCount == 0 && ListRows(0) == 0, "OK empties the reset group's live members");
    Check(BitsAgree(), "membership bits agree after the reset");
}

void SetUpSignalGroups()
{
    // The two groups differ in every part that the editor copies or shows: closes above 1000 with
    // kind 1 for the buy side, closes above 3000 with kind 3 for the sell side.
    for (int g : {kBuy, kSell}) {
        StockGroup& group = g_groupTable->groups[g];
        group.automatic = 1;
        group.marketMask = 0xFFFF;
        group.conditionCount = 1;
        group.conditions[0] = ExtractCondition{0, kCompareGreater, kOperandConstant, 0, g == kBuy ? 1000.0 : 3000.0};
        group.signalKind = g == kBuy ? 1 : 3;
        snprintf(group.name, sizeof group.name, "%s", g == kBuy ? "buy signal" : "sell signal");
        // Draws the members anew once the condition is complete, so that the lists and bits match
        // it.
        ReextractGroup(g_groupTable, g);
    }
    g_groupTable->groups[kTarget].automatic = 0;
    // The scenario is cleared first, so only the fields set below differ from zero.
    memset(&g_scenarioTable.scenarios[0], 0, sizeof(Scenario));
    Scenario& scenario = g_scenarioTable.scenarios[0];
    snprintf(scenario.name, sizeof scenario.name, "%s", "buy then sell");
    scenario.valid = 1;
    // The scenario refers to live group numbers, 40 for the entry and 41 for the exit. In the
    // saved file these must have become the positions 0 and 1.
    scenario.entryGroup = kBuy;
    scenario.takeProfitSignalExit = 1;
    scenario.takeProfitSignalGroup = kSell;
    g_ownScenarioTable = &g_scenarioTable;
    // Comes last, after the names and kinds of the groups have been set.
    RebuildGroupMenus();
}

// For list boxes only; a combo box counts its rows with CB_GETCOUNT.
int Count(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0)); }

void SignalEditorCase(HWND frame)
{
    SetUpSignalGroups();
    const std::string path = s_data + "\\PLUGIN\\gui-signals.dat";
    CreateDirectoryA((s_data + "\\PLUGIN").c_str(), nullptr);
    // With an earlier file gone, HandWaitForFile can only succeed on the one saved now, and no
    // question about overwriting is due.
    DeleteFileA(path.c_str());
    Seen seen;
    Drive([&] { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_OPTIONS_SIGNAL_FILE_EDITOR, 0), 0); },
          [&](Seen* s) {
              HWND dialog = WaitForFrontDialog(L"売買シグナル設定ファイルの編集...");
              s->flags.push_back(dialog != nullptr);
              if (!dialog) return;
              // Typed first: the copies after it must not throw it away.
              HandTypeInto(dialog, IDC_SE_DESCRIPTION, L"GUI signals");
              for (int position : {0, 1}) {
                  HandFocus(dialog, IDC_SE_GROUPS);
                  // Setting the selection by message does not notify the dialog, so it is only a
                  // starting point for the keys. Row 1 is then reached with Down; row 0 needs Down
                  // and Up, as the selection has to move for the dialog to hear of it.
                  SendDlgItemMessageW(dialog, IDC_SE_GROUPS, LB_SETCURSEL, 0, 0);
                  if (position) HandKey(VK_DOWN);
                  else {
                      HandKey(VK_DOWN);
                      HandKey(VK_UP);
                  }
                  // The keys' selection enables the copy, and the copy adds an
                  // entry: each waited for, so that the next request for the
                  // focus cannot overtake the keys still queued.
                  const LRESULT entries = SendDlgItemMessageW(dialog, IDC_SE_ENTRIES, LB_GETCOUNT, 0, 0);
                  HandExpect([&] { return ListSelection(dialog, IDC_SE_GROUPS) == position &&
                                          IsWindowEnabled(GetDlgItem(dialog, IDC_SE_COPY_GROUP)); },
                             "the keys select the group and enable its copy");
                  Press(dialog, IDC_SE_COPY_GROUP);
                  HandExpect([&] { return SendDlgItemMessageW(dialog, IDC_SE_ENTRIES, LB_GETCOUNT, 0, 0) > entries; },
                             "the copy adds the group's entry");
              }
              HandFocus(dialog, IDC_SE_SCENARIOS);
              HandKey(VK_DOWN);
              // Home ends on the first row however many scenarios the list has.
              HandKey(VK_HOME);
              HandExpect([&] { return ListSelection(dialog, IDC_SE_SCENARIOS) == 0 &&
                                      IsWindowEnabled(GetDlgItem(dialog, IDC_SE_COPY_SCENARIO)); },
                         "the keys select the first scenario and enable its copy");
              Press(dialog, IDC_SE_COPY_SCENARIO);
              // The scenario's two groups are already in the file, so copying it leaves two
              // entries and adds just one scenario.
              s->flags.push_back(Count(dialog, IDC_SE_ENTRIES) == 2 && Count(dialog, IDC_SE_FILE_SCENARIOS) == 1);
              Shot("04-signal-editor-186");
              Press(dialog, IDC_SE_SAVE);
              // The file is waited for only when the dialog was handled. The flag therefore covers
              // both the choice of the name and the file's arrival on disk.
              s->flags.push_back(ChooseFile(L"\u4fdd\u5b58\u3059\u308b\u58f2\u8cb7\u30b7\u30b0\u30ca\u30eb\u30d5\u30a1\u30a4\u30eb\u306e\u540d\u79f0\u3092\u6307\u5b9a\u3057\u3066\u304f\u3060\u3055\u3044\u3002", path) &&
                                 HandWaitForFile(path));
              HandBringToFront(dialog);
              HandFocus(dialog, IDOK);
              HandKey(VK_RETURN);
          },
          &seen);
    Check(seen.flags.size() > 2 && seen.flags[0] && seen.flags[1], "186: two groups and the scenario were copied");
    const std::vector<uint8_t> saved = FileBytes(path);
    Note("saved file: %zu bytes", saved.size());
    Check(saved.size() == sizeof(SignalSettings), "the saved file has 9,856 bytes");
    SignalSettings file = {};
    // Copied only when the size is exact. Otherwise the structure stays zeroed and the check of
    // its contents fails without reading past the data.
    if (saved.size() == sizeof file) memcpy(&file, saved.data(), sizeof file);
    // Entry 0 is the buy group and entry 1 the sell group, in the order of copying, so the
    // scenario's 40 and 41 have to read 0 and 1 here.
    Check(file.entryCount == 2 && file.scenarioCount == 1 && file.scenarioTable.scenarios[0].entryGroup == 0 &&
              file.scenarioTable.scenarios[0].takeProfitSignalGroup == 1 &&
              strcmp(file.description, "GUI signals") == 0,
          "the file holds both signals, the re-pointed scenario and the description");

    // Opened again; Down on the closed combo writes into no group, a choice
    // in the dropped-down list writes the selected signal into its group.
    const StockGroup before = g_groupTable->groups[kTarget];
    // A group that receives a signal becomes automatic, so the number of automatic groups shows
    // whether any group at all was written to, whichever row the combo shows.
    auto automaticGroups = [] {
        int count = 0;
        for (const StockGroup& group : g_groupTable->groups) count += group.automatic ? 1 : 0;
        return count;
    };
    const int automaticBefore = automaticGroups();
    Seen again;
    Drive([&] { PostMessageW(frame, WM_COMMAND, MAKEWPARAM(ID_OPTIONS_SIGNAL_FILE_EDITOR, 0), 0); },
          [&](Seen* s) {
              HWND dialog = WaitForFrontDialog(L"売買シグナル設定ファイルの編集...");
              s->flags.push_back(dialog != nullptr);
              if (!dialog) return;
              Press(dialog, IDC_SE_OPEN);
              s->flags.push_back(ChooseFile(L"Choose SignalFile.", path));
              HandBringToFront(dialog);
              // The entries appear once the program's thread has loaded the file; the flag below
              // then reads the lists once more.
              HandWaitUntil([&] { return Count(dialog, IDC_SE_ENTRIES) == 2; });
              s->flags.push_back(Count(dialog, IDC_SE_ENTRIES) == 2 && Count(dialog, IDC_SE_FILE_SCENARIOS) == 1 &&
                                 IsWindowEnabled(GetDlgItem(dialog, IDC_SE_MANUAL_GROUPS)));
              HandFocus(dialog, IDC_SE_ENTRIES);
              HandKey(VK_DOWN);
              // The signal that a choice below writes into a group.
              HandExpect([&] { return ListSelection(dialog, IDC_SE_ENTRIES) >= 0; }, "Down selects a signal");
              HandFocus(dialog, IDC_SE_MANUAL_GROUPS);
              const LRESULT lastRow = SendDlgItemMessageW(dialog, IDC_SE_MANUAL_GROUPS, CB_GETCOUNT, 0, 0) - 1;
              for (int step = 0; step < 6; ++step) HandKey(VK_DOWN);
              // Starting from the first row, six steps end on row 6, or on the last row of a
              // shorter list: with four rows the expected row is 3.
              HandExpect([&] { return ComboSelection(dialog, IDC_SE_MANUAL_GROUPS) == std::min<LRESULT>(6, lastRow); },
                         "Down on the closed combo steps through its rows");
              // Taken after the wait for the sixth row, so all six selection changes have happened
              // before the count is compared.
              s->flags.push_back(automaticGroups() == automaticBefore);
              Shot("05-signal-editor-reopened");
              HWND combo = GetDlgItem(dialog, IDC_SE_MANUAL_GROUPS);
              HandKey(VK_F4);
              HandExpect([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }, "F4 drops the list down");
              // Remembered with the list open, so the next wait can tell that Down has really
              // moved the selection before Enter accepts it.
              const int shownRow = ComboSelection(dialog, IDC_SE_MANUAL_GROUPS);
              HandKey(VK_DOWN);
              HandExpect([&] { return ComboSelection(dialog, IDC_SE_MANUAL_GROUPS) != shownRow; }, "Down selects the next row");
              HandKey(VK_RETURN);
              HandExpect([&] { return SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }, "Enter closes the list");
              HandWaitUntil([&] { return automaticGroups() == automaticBefore + 1; });
              // Exactly one more than before: the choice must reach one group and no second one.
              s->flags.push_back(automaticGroups() == automaticBefore + 1);
              HandFocus(dialog, IDOK);
              HandKey(VK_RETURN);
          },
          &again);
    Check(again.flags.size() > 2 && again.flags[0] && again.flags[1] && again.flags[2],
          "the saved file opened again with its two signals and scenario, the combo enabled");
    Check(again.flags.size() > 3 && again.flags[3], "Down on the closed combo made no group automatic");
    Check(again.flags.size() > 4 && again.flags[4], "a choice in the dropped-down list wrote the signal into one group");
    Check(BitsAgree(), "membership bits agree after the signal went into a group");
    // The live group, read after the dialog has closed, against the copy made before it opened.
    const StockGroup& after = g_groupTable->groups[kTarget];
    Check(after.automatic == before.automatic && after.conditionCount == before.conditionCount &&
              strcmp(after.name, before.name) == 0,
          "Down on the closed combo changed no group");
    // For the log only, no check depends on it. The groups that the cases set up themselves are
    // left out, so what remains names the group that took the signal.
    for (int g = 24; g < kGroupCount; ++g)
        if (g != kManual && g != kCopied && g != kUser && g != kFull && g != kBuy && g != kSell &&
            g_groupTable->groups[g].automatic)
            Note("group %d took the signal '%s'", g, g_groupTable->groups[g].name);
}

}  // namespace

int RunGroups(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    s_data = argv[2];
    s_out = argv[3];
    HWND frame = StartProgramPlaced(argv[2]);
    if (!frame) return Finish();
    SwitchScreenPattern(0, 1);
    RunProgramUntilIdle();
    // The order of the cases matters: the clipboard case makes kCopied manual, the imports then
    // fill it, and the rules case needs the members of the last import to have something to reset.
    GroupSettingsCase(frame);
    ClipboardCase(frame);
    // The same code stands in the file twice, once in full-width and once in plain digits, and
    // must end up as a single member.
    ImportCase(frame, "codes-both-widths.txt", "\x82\x56\x82\x51\x82\x4f\x82\x52\r\n7203\r\n", "7203");
    // No plain digits at all, so the whole list depends on the full-width form being understood;
    // the members are expected in the order of the file.
    ImportCase(frame, "codes-full-width.txt",
               "\x82\x50\x82\x52\x82\x4f\x82\x50\r\n\x82\x56\x82\x51\x82\x4f\x82\x52\r\n\x82\x58\x82\x58\x82\x57\x82\x53\r\n",
               "1301 7203 9984");
    GroupSettingsRulesCase(frame);
    SignalEditorCase(frame);
    SendMessageW(frame, WM_CLOSE, 0, 0);
    RunProgramUntilIdle();
    return Finish();
}
