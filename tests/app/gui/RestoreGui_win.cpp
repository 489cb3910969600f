// The scenario restore with real windows: a fixture sheet whose buy
// scenario has a take-profit signal exit and two stock lists is dropped on
// the main window; sheet command 33052 opens dialog 310 (screenshot), the
// entry group chosen as the target of its own list is refused with the
// duplicate message, the choice put back, the question answered Yes, and
// the groups and the scenario checked in the live tables.
#include "GuiSupport_win.h"

#include "analysis/Groups.h"
#include "platform/Cp932_win.h"
#include "../../../resources/ResourceIds.h"
#include "simulator/ScenarioRestore.h"
#include "simulator/Scenarios.h"
#include "simulator/SimSheetFile.h"
#include "simulator/SimSheetWindow_win.h"
#include "stockdb/StockTable.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds the sheet in memory, writes it as restore.tsx into the folder and returns its path, or an
// empty string when anything failed. The names set here are the ones RunRestore looks for later in
// the question and in the live tables.
std::string WriteRestoreFixture(const std::string& folder)
{
    SimSheet* sheet = static_cast<SimSheet*>(calloc(1, sizeof(SimSheet)));
    // Three stocks are needed: records 2 and 0 become the list's members, and record 1 is checked
    // at the end as a stock that must stay outside group 27.
    if (!sheet || g_stockTable->count < 3) return std::string();
    InitSimSheet(sheet, 1000000);
    sheet->itemsPerTimeframe = kItemsPerTimeframe;
    BuildDefaultScenario(&sheet->scenario, 0);
    snprintf(sheet->scenario.name, sizeof sheet->scenario.name, "RestoreGUI");
    sheet->scenario.valid = 1;
    // Switched on here without touching a loss-cut signal exit, because the hand expects the
    // take-profit target visible and the loss-cut target hidden.
    sheet->scenario.takeProfitSignalExit = 1;
    StockGroup& entry = sheet->entryBlock.group;
    snprintf(entry.name, sizeof entry.name, "GuiEntry");
    entry.automatic = 1;
    entry.signalKind = 1;
    entry.marketMask = 0xFFFF;
    entry.conditionCount = 1;
    // The condition refers to group 40. The restore puts the list into group 27, so the last check
    // expects this operand to have become kOperandFirstGroup + 27.
    entry.conditions[0] = {static_cast<int16_t>(kOperandFirstGroup + 40), kCompareMember, 0, 0, 0};
    sheet->entryBlock.memberListCount = 1;
    StockGroup& list = sheet->entryBlock.memberList;
    snprintf(list.name, sizeof list.name, "GuiList");
    list.memberCount = 2;
    // Deliberately not in table order: the final check wants record 2 still first, so a restore
    // that sorted the members would fail.
    list.members[0] = g_stockTable->records[2].info.code;
    list.members[1] = g_stockTable->records[0].info.code;
    StockGroup& take = sheet->takeProfitBlock.group;
    snprintf(take.name, sizeof take.name, "GuiTake");
    take.automatic = 1;
    take.signalKind = 5;
    take.marketMask = 0xFFFF;
    const std::string path = folder + "\\restore.tsx";
    const int32_t error = WriteSimSheetFile(path.c_str(), *sheet);
    free(sheet);
    return error ? std::string() : path;
}

// A shown dialog of the thread other than skip.
HWND ShownDialog(DWORD thread, HWND skip)
{
    struct Search {
        HWND skip;
        HWND found;
    } search{skip, nullptr};
    // The lambda captures nothing, as a Windows callback must, so its state travels through the
    // LPARAM. Returning FALSE ends the enumeration at the first match.
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM context) -> BOOL {
            Search* s = reinterpret_cast<Search*>(context);
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            // Message boxes share the class #32770 with ordinary dialogs, so a box over an open
            // dialog is told apart only by skipping that dialog.
            if (window != s->skip && wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs on the hand's thread. Returns null if no dialog shows up in time; otherwise the dialog has
// settled before its controls are read.
HWND WaitForDialog(DWORD thread, HWND skip)
{
    HWND dialog = nullptr;
    if (!HandWaitUntil([&] { return (dialog = ShownDialog(thread, skip)) != nullptr; })) return nullptr;
    HandSettled(dialog);
    return dialog;
}

// The helper thread fills the plain fields and the program's thread reads them only after join.
// Just done is atomic, since it is polled while the helper still runs.
struct Hand {
    std::string out;
    DWORD thread = 0;
    bool dialogSeen = false;
    bool takeShown = false;
    bool lossHidden = false;
    bool excludedDisabled = false;
    std::wstring duplicateText;
    std::wstring questionText;
    std::atomic<bool> done{false};
};

// Posted rather than sent: OK can open a modal box that this same thread has to answer, and a sent
// message would not return before that box closed.
void Click(HWND window, int id) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

void WorkTheRestore(Hand* hand)
{
    HWND dialog = WaitForDialog(hand->thread, nullptr);
    hand->dialogSeen = dialog != nullptr;
    if (dialog) {
        hand->takeShown = IsWindowVisible(GetDlgItem(dialog, IDC_RESTORE_TAKE_TARGET)) != FALSE;
        hand->lossHidden = !IsWindowVisible(GetDlgItem(dialog, IDC_RESTORE_LOSS_TARGET));
        hand->excludedDisabled = !IsWindowEnabled(GetDlgItem(dialog, IDC_RESTORE_ENTRY_EXCLUDED));
        SaveScreenshot(hand->out + "\\01-dialog310.bmp");
        // Group 27 (the list's own target) as the entry target too.
        SendDlgItemMessageW(dialog, IDC_RESTORE_ENTRY_TARGET, CB_SETCURSEL, 27 - kFirstRestoreTarget, 0);
        Click(dialog, IDOK);
        // Dialog 310 stays visible behind the refusal, so it is passed as the window to skip.
        if (HWND box = WaitForDialog(hand->thread, dialog)) {
            hand->duplicateText = TextOfMessageBox(box);
            SaveScreenshot(hand->out + "\\02-duplicate.bmp");
            Click(box, IDOK);
            HandWaitGone(box);
        }
        // A combo row is the group number minus kFirstRestoreTarget, so row 0 is the first target,
        // distinct again from the list's group 27.
        SendDlgItemMessageW(dialog, IDC_RESTORE_ENTRY_TARGET, CB_SETCURSEL, 0, 0);
        Click(dialog, IDOK);
        // The dialog must be gone before the next wait, which skips nothing and would otherwise
        // take dialog 310 for the question.
        HandExpect([&] { return !IsWindow(dialog); }, "OK with distinct targets closes dialog 310");
        if (HWND question = WaitForDialog(hand->thread, nullptr)) {
            hand->questionText = TextOfMessageBox(question);
            SaveScreenshot(hand->out + "\\03-question.bmp");
            Click(question, IDYES);
            HandExpect([&] { return !IsWindow(question); }, "Yes closes the question");
        }
    }
    // Set on every path, even when no dialog appeared, because the program's thread keeps running
    // until it sees this.
    hand->done = true;
}

}  // namespace

int RunRestore(int argc, char** argv)
{
    if (argc < 4 || !OpenResult(argv[3])) return 2;
    const std::string out = argv[3];
    HWND sheet = OpenDroppedSheetHere(argv[2], WriteRestoreFixture);
    if (!sheet) return Finish();
    // Copied before the restore overwrites the group; it serves only the note below.
    const std::string oldName27 = g_groupTable->groups[27].name;

    Hand hand;
    hand.out = out;
    // The hand searches this thread's windows, so the id must be in place before the helper
    // starts.
    hand.thread = GetCurrentThreadId();
    std::thread helper(WorkTheRestore, &hand);
    PostMessageW(sheet, WM_COMMAND, ID_SIM_RESTORE, 0);
    RunProgramBesideHand([&] { return hand.done.load(); });
    // After the join the hand's fields can be read without a race, and the helper no longer holds
    // a pointer to this local.
    helper.join();

    Check(hand.dialogSeen, "33052 opens dialog 310");
    Check(hand.takeShown && hand.lossHidden, "the take-profit part is shown, the loss-cut part hidden");
    Check(hand.excludedDisabled, "a list the sheet does not hold has its combo disabled");
    Note("duplicate: %s", Utf8(hand.duplicateText).c_str());
    Check(hand.duplicateText.find(L"重複") != std::wstring::npos, "a repeated target is refused with the duplicate message");
    Note("question: %s", Utf8(hand.questionText).c_str());
    Check(hand.questionText.find(L"GuiEntry") != std::wstring::npos &&
              hand.questionText.find(L"GuiList") != std::wstring::npos,
          "the question lists the entry group and its list");
    Check(strcmp(g_scenarioTable.scenarios[0].name, "RestoreGUI") == 0 && g_scenarioTable.scenarios[0].entryGroup == 24 &&
              g_scenarioTable.scenarios[0].takeProfitSignalGroup == 25,
          "Yes writes the scenario into slot 0 with groups 24 and 25");
    Check(strcmp(g_groupTable->groups[24].name, "GuiEntry") == 0 && strcmp(g_groupTable->groups[25].name, "GuiTake") == 0,
          "the entry and take-profit groups are restored with their names");
    const StockGroup& list = g_groupTable->groups[27];
    Note("group 27 was \"%s\", now \"%s\" with %d members", oldName27.c_str(), list.name, list.memberCount);
    // The first argument is the stock's table index, the second the group: stocks 2 and 0 carry
    // the bit for group 27, stock 1 does not.
    Check(list.memberCount == 2 && list.members[0] == g_stockTable->records[2].info.code &&
              HasMembershipBit(2, 27) && HasMembershipBit(0, 27) && !HasMembershipBit(1, 27),
          "the list lands in group 27 with its members and their bits");
    Check(g_groupTable->groups[24].conditions[0].left == kOperandFirstGroup + 27,
          "the entry group's belongs-to condition points at group 27");
    RunProgramUntilIdle();
    SaveScreenshot(out + "\\04-after.bmp");
    return Finish();
}
