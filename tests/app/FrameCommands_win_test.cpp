// The main window's command table on a frame made in this process: every
// item of the menus and every key of table 109 has its row; ids that are
// not commands, and run-time ids beyond what their tables hold, are left to
// the caller; the help items go through the shell seam; time-back mode
// keeps its ignored commands out; a posted pane deletion cannot leave a
// chart without panes; a long command that pumps messages keeps a second one out.
#include "RecordedFrame_win.h"
#include "app/ChartSlots.h"
#include "app/FrameCommands_win.h"
#include "app/FrameState.h"
#include "app/Frame_win.h"
#include "app/MenuState_win.h"
#include "app/Startup_win.h"
#include "observers/CommandLog_win.h"
#include "observers/UiEventLog.h"
#include "observers/UpdateDialogRecord.h"
#include "online/DataServiceCalls.h"
#include "online/OnlineUpdate.h"
#include "platform/Ui.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include "support/DataFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string s_openedAddress;
void RecordAddress(const char* address) { s_openedAddress = address; }

class FrameCommandsWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareRecordedFrame());
        g_commandLog = CommandLog{};
        g_runtimeMenus = RuntimeMenuTables{};
        ASSERT_TRUE(CreateFrameWindow());
        frame_ = g_frameWindows.frame;
    }
    void TearDown() override
    {
        SetShellOpener(nullptr);
        DiscardFrameWindow();
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
    }
    static void CollectIds(HMENU menu, std::vector<int>* ids)
    {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                CollectIds(sub, ids);
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            if (id != 0 && id != static_cast<UINT>(-1)) ids->push_back(static_cast<int>(id));
        }
    }
    static const CommandRow* RowOf(int id)
    {
        int count = 0;
        const CommandRow* rows = FrameCommandRows(&count);
        return FindCommandRow(rows, count, id);
    }
    int Command(int id) { return OnFrameCommand(frame_, id); }
    HWND frame_ = nullptr;
};

TEST_F(FrameCommandsWinTest, EveryMenuItemAndKeyHasExactlyOneRow)
{
    int count = 0;
    const CommandRow* rows = FrameCommandRows(&count);
    EXPECT_TRUE(IsCommandTableSound(rows, count));
    std::vector<int> ids;
    CollectIds(GetMenu(frame_), &ids);
    for (int menuId : {IDM_CHART_POPUP, IDM_GROUP_POPUP, IDM_MOVE_POPUP, IDM_TRENDLINE_POPUP, IDM_STOCK_POPUP,
                       IDM_MEMO_POPUP, IDM_PATTERN_POPUP}) {
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
        ASSERT_NE(menu, nullptr) << menuId;
        CollectIds(menu, &ids);
        DestroyMenu(menu);
    }
    HACCEL keys = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDA_MAIN_WINDOW));
    ASSERT_NE(keys, nullptr);
    std::vector<ACCEL> table(static_cast<size_t>(CopyAcceleratorTableW(keys, nullptr, 0)));
    CopyAcceleratorTableW(keys, table.data(), static_cast<int>(table.size()));
    EXPECT_EQ(66u, table.size()) << "every key of the table";
    for (const ACCEL& key : table) ids.push_back(key.cmd);
    for (int id : ids) EXPECT_NE(RowOf(id), nullptr) << id;
    for (int id : {33025, 33026, 33027}) EXPECT_NE(RowOf(id), nullptr) << "system menu size " << id;
}

struct RangeCase {
    int id;
    int handled;
};

TEST_F(FrameCommandsWinTest, NonCommandsAndRunTimeIdsBeyondTheirTablesAreNotCommands)
{
    g_runtimeMenus.sortKeyCount = 2;
    g_runtimeMenus.groupCount = 1;
    const RangeCase cases[] = {
        {1234, 0}, {2999, 0}, {3000, 1}, {3001, 1}, {3002, 0}, {3999, 0}, {4000, 1}, {4001, 0}, {4200, 1},
        {4201, 0}, {5031, 1}, {5032, 0}, {5099, 0}, {5100, 0}, {6031, 1}, {6032, 0}, {6999, 0}, {7000, 0},
    };
    for (const RangeCase& c : cases) EXPECT_EQ(c.handled, Command(c.id)) << c.id;
}

TEST_F(FrameCommandsWinTest, HelpItemsOpenTheirPagesThroughTheShellSeam)
{
    SetShellOpener(RecordAddress);
    const struct {
        int id;
        const char* address;
    } pages[] = {{ID_HELP_MAKER_SITE, "https://lantry.example/"},
                 {ID_HELP_SUPPORT_PAGE, "https://lantry.example/velmora22/support/"},
                 {ID_HELP_UPDATE_PAGE, "https://lantry.example/velmora22/update/"}};
    for (const auto& page : pages) {
        s_openedAddress.clear();
        EXPECT_EQ(1, Command(page.id));
        EXPECT_EQ(page.address, s_openedAddress);
    }
}

TEST_F(FrameCommandsWinTest, TheBackupFolderOpensThroughTheShellSeam)
{
    SetShellOpener(RecordAddress);
    s_openedAddress.clear();
    const std::string root = MakeTemporaryFolder("velmora-backup-root");
    _putenv_s("VELMORA_BACKUP_ROOT", root.c_str());
    EXPECT_EQ(1, Command(ID_FILE_SHOW_BACKUPS));
    EXPECT_EQ(root, s_openedAddress);
    RemoveFolderTree(root);
}

TEST_F(FrameCommandsWinTest, APostedPaneDeletionLeavesTheLastPane)
{
    ChartSlot& chart = CurrentSlot(0);
    chart.paneCount = 1;
    g_frame.selectedSlot = 0;
    g_frame.selectedPane = 0;
    UpdateMenus();
    HMENU menu = GetMenu(frame_);
    EXPECT_NE(0u, GetMenuState(menu, ID_PANE_DELETE, MF_BYCOMMAND) & MF_GRAYED);
    SendMessageW(frame_, WM_COMMAND, MAKEWPARAM(ID_PANE_DELETE, 0), 0);
    EXPECT_EQ(1, chart.paneCount);
}

// The checked and greyed states of every item of the id, in the menu and
// its submenus.
std::vector<UINT> StatesOfEvery(HMENU menu, int id)
{
    std::vector<UINT> states;
    for (int position = 0, count = GetMenuItemCount(menu); position < count; ++position) {
        if (HMENU sub = GetSubMenu(menu, position)) {
            const std::vector<UINT> inner = StatesOfEvery(sub, id);
            states.insert(states.end(), inner.begin(), inner.end());
        } else if (GetMenuItemID(menu, position) == static_cast<UINT>(id)) {
            states.push_back(GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED));
        }
    }
    return states;
}

// A bar with two menus that both hold the id, the second one twice.
HMENU MenuWithCopiesOf(int id)
{
    HMENU bar = CreateMenu();
    for (int copies : {1, 2}) {
        HMENU sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, id + 1, L"other");
        for (int k = 0; k < copies; ++k) AppendMenuW(sub, MF_STRING, id, L"copy");
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"menu");
    }
    return bar;
}

TEST_F(FrameCommandsWinTest, EveryCopyOfACommandTakesItsCheckAndGrey)
{
    HMENU bar = MenuWithCopiesOf(101);
    SetMenuCheck(bar, 101, true);
    SetMenuEnabled(bar, 101, false);
    EXPECT_EQ(std::vector<UINT>(3, MF_CHECKED | MF_GRAYED), StatesOfEvery(bar, 101));
    EXPECT_EQ(std::vector<UINT>(2, 0u), StatesOfEvery(bar, 102)) << "the other items keep their state";
    SetMenuCheck(bar, 101, false);
    SetMenuEnabled(bar, 101, true);
    EXPECT_EQ(std::vector<UINT>(3, 0u), StatesOfEvery(bar, 101));
    DestroyMenu(bar);
}

// The command table's rules reach every copy: the current pattern's item is
// checked wherever it stands, the others nowhere.
TEST_F(FrameCommandsWinTest, CommandRulesCheckEveryCopyOfTheirItem)
{
    g_settings.currentPattern = 2;
    HMENU current = MenuWithCopiesOf(ID_PATTERN_FIRST + 2);
    HMENU other = MenuWithCopiesOf(ID_PATTERN_FIRST + 4);
    ApplyCommandMenuStates(current);
    ApplyCommandMenuStates(other);
    EXPECT_EQ(std::vector<UINT>(3, MF_CHECKED), StatesOfEvery(current, ID_PATTERN_FIRST + 2));
    EXPECT_EQ(std::vector<UINT>(3, 0u), StatesOfEvery(other, ID_PATTERN_FIRST + 4));
    DestroyMenu(current);
    DestroyMenu(other);
}

TEST_F(FrameCommandsWinTest, SetMenuCheckAndDeleteMenuItemsFrom)
{
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < 5; ++i) AppendMenuW(menu, MF_STRING, 100 + i, L"item");
    SetMenuCheck(menu, 101, true);
    EXPECT_NE(0u, GetMenuState(menu, 101, MF_BYCOMMAND) & MF_CHECKED);
    SetMenuCheck(menu, 101, false);
    EXPECT_EQ(0u, GetMenuState(menu, 101, MF_BYCOMMAND) & MF_CHECKED);
    SetMenuCheck(menu, 999, true);   // no such item: nothing
    DeleteMenuItemsFrom(menu, 2);
    EXPECT_EQ(2, GetMenuItemCount(menu));
    DestroyMenu(menu);
}

TEST_F(FrameCommandsWinTest, InTimeBackTheDownloadSimulatorScenarioOrderAndDataRepairCommandsDoNothing)
{
    g_settings.timeBackMode = 1;
    for (int id : {ID_FILE_DOWNLOAD_PRICES, ID_OPTIONS_SIMULATOR, ID_OPTIONS_SCENARIOS, ID_FILE_AUTO_ORDER_SWITCH,
                   ID_FILE_AUTO_ORDER_STATUS, ID_FILE_REMOVE_BAD_RECORDS, ID_FILE_DELETE_DATE, ID_FILE_RESTORE}) {
        ResetUiEventLog();
        EXPECT_EQ(1, Command(id)) << id;
        EXPECT_EQ(0, g_uiEventLog.messages) << "nothing ran for " << id;
        EXPECT_NE(0u, GetMenuState(GetMenu(frame_), static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) << id;
    }
    g_settings.timeBackMode = 0;
    ResetUiEventLog();
    // No server is reached and the prices are current: the stock
    // information's failure is the one box before the closing dialog.
    g_dataServiceCalls = UnreachableDataServiceCalls();
    g_settings.lastPriceDate = GetTodayPacked();
    g_updateDialogRecord = {};
    EXPECT_EQ(1, Command(ID_FILE_DOWNLOAD_PRICES));
    g_dataServiceCalls = DefaultDataServiceCalls();
    EXPECT_EQ(1, g_uiEventLog.messages) << "out of time-back the download runs (and says what failed)";
    EXPECT_EQ(1, g_updateDialogRecord.doneShown);
}

// The first long command's question pumps messages; a second long command
// posted meanwhile is refused, and a thread answers the question with No.
TEST_F(FrameCommandsWinTest, ALongCommandThatPumpsMessagesKeepsASecondOneOut)
{
    g_uiRecordOnly = false;
    PostMessageW(frame_, WM_COMMAND, MAKEWPARAM(ID_FILE_FIND_GAPS, 0), 0);
    std::atomic<bool> questionShown{false};
    std::thread closer([&questionShown] {
        for (int wait = 0; wait < 100; ++wait) {
            Sleep(100);
            // The question's box, whatever its caption.
            HWND box = FindWindowW(L"#32770", nullptr);
            if (box && IsWindowVisible(box)) {
                questionShown = true;
                Sleep(300);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
        }
    });
    const int refusedBefore = g_commandLog.refusedWhileLong;
    EXPECT_EQ(1, Command(ID_FILE_DELETE_DATE));
    closer.join();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    EXPECT_EQ(refusedBefore + 1, g_commandLog.refusedWhileLong);
    EXPECT_TRUE(questionShown) << "the first one ran and asked";
}

}  // namespace
