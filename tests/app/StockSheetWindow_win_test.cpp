// The stock sheet window made in this process: its menu and group items,
// the clipboard's two formats, clicks and keys on the grid (every row
// index clamped), the border drag's bounds, the already-open question,
// saving, the save question of the close, and a file that cannot be read.
#include "app/StockSheetWindow_win.h"
#include "analysis/Groups.h"
#include "analysis/OperandValues.h"
#include "app/SheetColumns.h"
#include "app/SheetRows.h"
#include "app/StockSheets.h"
#include "app/Startup_win.h"
#include "chart/SharedGdi_win.h"
#include "observers/UiEventLog.h"
#include "platform/Cp932_win.h"
#include "platform/Ui.h"
#include "stockdb/DailyPriceFixture.h"
#include "stockdb/SettingsImage.h"

#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class SheetWindowTest : public DailyPriceTest {
protected:
    void SetUp() override
    {
        DailyPriceTest::SetUp();
        memset(&g_settings, 0, sizeof g_settings);
        InitDefaultScreenSettings(&g_settings);
        LoadStartupResources(GetModuleHandleW(nullptr));
        ASSERT_TRUE(CreateSharedGdiObjects());
        RegisterSheetClass();
        FillStockTable({"1301", "1332", "1605", "6758", "7203", "8306", "9984"});
        g_uiRecordOnly = true;
        ResetUiEventLog();
    }
    void TearDown() override
    {
        HWND windows[64];
        const int count = ListSheetWindows(windows, 64);
        for (int i = 0; i < count; ++i) DestroyWindow(windows[i]);
        g_uiRecordOnly = true;   // the test program's default: no box waits for a click
        DeleteSharedGdiObjects();
        DailyPriceTest::TearDown();
    }
    // A shown sheet of all seven stocks at a fixed size.
    HWND OpenShown()
    {
        HWND window = OpenSheetWindow(nullptr, false);
        EXPECT_NE(window, nullptr);
        SetWindowPos(window, nullptr, 0, 0, 700, 400, SWP_NOZORDER);
        UpdateWindow(window);
        return window;
    }
    static void Click(HWND window, int x, int y, WPARAM keys = MK_LBUTTON)
    {
        SendMessageW(window, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
        SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    static int RowY(const StockSheet& sheet, int row) { return sheet.rowHeight + 2 + row * sheet.rowHeight + 3; }
    static std::vector<int> Selected(const StockSheet& sheet)
    {
        std::vector<int> rows;
        for (int row = 0; row < kSheetRowSlots; ++row)
            if (sheet.selected[row]) rows.push_back(row);
        return rows;
    }
};

// The main index keeps its volume in thousands: 663,307,530 thousand shares
// at the default width, in the sheet's own font, fits whole in a larger
// unit and never shows digits cut off its front.
TEST_F(SheetWindowTest, AnIndexVolumeFitsItsCellInTheSheetFont)
{
    // A market-6 record stands in for the index: its volumes are in thousands too.
    RecordOf("1301").info.market = 6;
    RecordOf("1301").operandValues[kOperandToday][kItemVolume] = 663307530;
    auto sheet = std::make_unique<StockSheet>();
    InitSheetBlock(sheet.get());
    AppendSheetRow(sheet.get(), Code("1301"), false);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, g_sharedGdi.uiFont);
    const int width = kSheetDefaultWidth - 4;
    char text[kSheetCellTextBytes];
    int alignment = 0;
    FormatSheetCellToFit(*sheet, 6, 0, width, MeasureWithDc, dc, text, &alignment);
    const int shown = MeasureWithDc(text, static_cast<int>(strlen(text)), dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_LE(shown, width) << text;
    EXPECT_TRUE(std::string(text).rfind("663", 0) == 0 || std::string(text).rfind("6,633", 0) == 0) << text;
}

TEST_F(SheetWindowTest, TheMenuHasTwoPopupsAndTheGreyedItems)
{
    HWND window = OpenShown();
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2) << "the third pop-up is removed";
    EXPECT_NE(GetMenuState(menu, 32964, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(menu, 32967, MF_BYCOMMAND) & MF_GRAYED, 0u) << "nothing selected";
    EXPECT_NE(GetMenuState(menu, 32968, MF_BYCOMMAND) & MF_GRAYED, 0u) << "nothing copied";
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 5), 32971u);
    Click(window, 5, RowY(*SheetOf(window), 1));
    EXPECT_EQ(GetMenuState(menu, 32967, MF_BYCOMMAND) & MF_GRAYED, 0u);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"DI2002VOVUZODODAZORAZEVERIRUROZ");
}

TEST_F(SheetWindowTest, GroupItemsFillTheTwoSubMenus)
{
    ASSERT_TRUE(AllocateGroupTables());
    for (int g = 0; g < kGroupCount; ++g) {
        snprintf(g_groupTable->groups[g].name, sizeof g_groupTable->groups[g].name, "G%d", g);
        g_groupTable->groups[g].automatic = g % 2 ? 1 : 0;
    }
    HWND window = OpenShown();
    HMENU file = GetSubMenu(GetMenu(window), 0);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(file, 7)), kGroupCount);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(file, 7), 3), 4403u);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(file, 8)), kGroupCount / 2);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(file, 8), 1), 4601u);
    g_uiEventLog.nextAnswer = kAnswerYes;
    SendMessageW(window, WM_COMMAND, 4601, 0);   // group 2, the second manual one
    EXPECT_EQ(g_groupTable->groups[2].memberCount, 7);
    EXPECT_TRUE(HasMembershipBit(FindStockIndex(Code("7203")), 2));
    DestroyWindow(window);
    FreeGroupTables();
}

struct SheetCommandCase {
    int id;
    int handled;
};

// The sheet's table takes its items and the groups its sub-menus list; a
// group id beyond the listed ones, and any other id, is left to the caller.
TEST_F(SheetWindowTest, OnlyItsItemsAndListedGroupsAreTheSheetsCommands)
{
    ASSERT_TRUE(AllocateGroupTables());
    for (int g = 0; g < kGroupCount; ++g) g_groupTable->groups[g].automatic = g % 2 ? 1 : 0;
    HWND window = OpenShown();
    g_uiEventLog.nextAnswer = kAnswerNo;   // every group question is declined
    const SheetCommandCase cases[] = {
        {ID_SHEET_UNDO, 1},
        {ID_SHEET_GROUP_LOAD_ITEM, 1},
        {ID_RANGE_SHEET_GROUP_LOAD + kGroupCount - 1, 1},
        {ID_RANGE_SHEET_GROUP_LOAD + kGroupCount, 0},
        {ID_RANGE_SHEET_GROUP_STORE + kGroupCount / 2 - 1, 1},
        {ID_RANGE_SHEET_GROUP_STORE + kGroupCount / 2, 0},
        {ID_RANGE_SHEET_GROUP_STORE - 1, 0},
        {ID_SHEET_OPEN, 0},
        {IDC_SHEET_CELL_EDIT, 0},
    };
    for (const SheetCommandCase& c : cases) EXPECT_EQ(c.handled, OnSheetCommand(window, c.id)) << c.id;
    DestroyWindow(window);
    FreeGroupTables();
}

// The clipboard holds the bytes as CF_TEXT and their conversion from code
// page 932 as CF_UNICODETEXT, whatever the system's code page.
TEST_F(SheetWindowTest, ClipboardHoldsBothFormats)
{
    HWND window = OpenShown();
    const char text[] = "7203,\x83\x67\x83\x88\x83\x5e\r\n9999,\r\n";   // "トヨタ"
    ASSERT_TRUE(PutSheetTextOnClipboard(window, text, strlen(text)));
    ASSERT_TRUE(OpenClipboard(window));
    HANDLE bytes = GetClipboardData(CF_TEXT);
    ASSERT_NE(bytes, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(bytes)), text);
    GlobalUnlock(bytes);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(wide)), L"7203,\u30C8\u30E8\u30BF\r\n9999,\r\n");
    GlobalUnlock(wide);
    CloseClipboard();
    EXPECT_EQ(g_uiEventLog.errorBoxes, 0);
}

// The clipboard held open by a window of another thread, as another
// program holds it: every system refuses it to the sheet's window then (the
// same thread may open it twice, so the test's own thread cannot hold it).
class ClipboardHeldElsewhere {
public:
    ClipboardHeldElsewhere()
        : opened_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          holder_([this] { Hold(); })
    {
        WaitForSingleObject(opened_, 30000);
    }
    ~ClipboardHeldElsewhere()
    {
        SetEvent(release_);
        holder_.join();
        CloseHandle(opened_);
        CloseHandle(release_);
    }
    bool held = false;

private:
    void Hold()
    {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        held = owner && OpenClipboard(owner);
        SetEvent(opened_);
        WaitForSingleObject(release_, INFINITE);
        if (held) CloseClipboard();
        if (owner) DestroyWindow(owner);
    }
    HANDLE opened_;
    HANDLE release_;
    std::thread holder_;
};

TEST_F(SheetWindowTest, AClipboardThatCannotBeOpenedIsReportedOnce)
{
    HWND window = OpenShown();
    {
        ClipboardHeldElsewhere other;
        ASSERT_TRUE(other.held);
        EXPECT_FALSE(PutSheetTextOnClipboard(window, "1301,\r\n", 7));
        EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
    }
    // Free again, the same call succeeds without another report.
    EXPECT_TRUE(PutSheetTextOnClipboard(window, "1301,\r\n", 7));
    EXPECT_EQ(g_uiEventLog.errorBoxes, 1);
}

TEST_F(SheetWindowTest, ClicksShiftRangesAndKeysStayWithinTheRows)
{
    HWND window = OpenShown();
    StockSheet& sheet = *SheetOf(window);
    ASSERT_EQ(sheet.rowCount, 7);
    Click(window, 5, RowY(sheet, 2));
    EXPECT_EQ(Selected(sheet), (std::vector<int>{2}));
    // A click beyond the rows selects nothing and keeps the anchor there.
    Click(window, 5, RowY(sheet, 12));
    EXPECT_TRUE(Selected(sheet).empty());
    EXPECT_EQ(sheet.anchorRow, 12);
    SendMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Selected(sheet), (std::vector<int>{0}));
    SendMessageW(window, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Selected(sheet), (std::vector<int>{6})) << "up from the first row selects the last";
    SelectAllSheetRows(&sheet);
    SendMessageW(window, WM_COMMAND, 32969, 0);   // Delete
    EXPECT_EQ(sheet.rowCount, 0);
    SendMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(window, WM_KEYDOWN, VK_UP, 0);
    EXPECT_TRUE(Selected(sheet).empty()) << "no rows: nothing selected";
    Click(window, 5, RowY(sheet, 3));
    EXPECT_TRUE(Selected(sheet).empty());
}

TEST_F(SheetWindowTest, ABorderDragStopsAtItsBounds)
{
    HWND window = OpenShown();
    StockSheet& sheet = *SheetOf(window);
    const int border = sheet.columnWidths[0] - 1;   // the right grip of column 0
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(border, 3));
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border + 1000, 3));
    EXPECT_EQ(sheet.columnWidths[0], 256);
    SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(border - 1000, 3));
    EXPECT_EQ(sheet.columnWidths[0], 10);
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(0, 3));
}

TEST_F(SheetWindowTest, HeaderClicksSort)
{
    HWND window = OpenShown();
    StockSheet& sheet = *SheetOf(window);
    const int codeHeader = 5;
    SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(codeHeader + 10, 3));   // descending
    EXPECT_EQ(sheet.codes[0], Code("9984"));
    EXPECT_EQ(sheet.modified, 1);
    Click(window, codeHeader + 10, 3);   // ascending
    EXPECT_EQ(sheet.codes[0], Code("1301"));
}

TEST_F(SheetWindowTest, SavingWritesTheWholeBlockWithoutHandles)
{
    HWND window = OpenShown();
    StockSheet& sheet = *SheetOf(window);
    ASSERT_TRUE(SetSheetPath(&sheet, "saved.bst"));
    sheet.modified = 1;
    ASSERT_EQ(SaveSheet(window), 0);
    const std::vector<uint8_t> bytes = ReadBytes("saved.bst");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kSheetFileBytes));
    StockSheet written;
    memcpy(&written, bytes.data(), sizeof written);
    EXPECT_EQ(written.editWindow, 0u);
    EXPECT_EQ(written.editPrevProc, 0u);
    EXPECT_EQ(written.rowCount, 7);
    EXPECT_EQ(written.placement.length, 44u);
    EXPECT_EQ(sheet.modified, 0);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"saved.bst");
}

TEST_F(SheetWindowTest, AnOpenFileOpensAgainOnlyAsAnUntitledCopy)
{
    HWND window = OpenShown();
    ASSERT_TRUE(SetSheetPath(SheetOf(window), "a.bst"));
    ASSERT_EQ(SaveSheet(window), 0);
    g_uiEventLog.nextAnswer = kAnswerNo;
    EXPECT_EQ(OpenSheetWindow("a.bst", false), nullptr);
    g_uiEventLog.nextAnswer = kAnswerYes;
    HWND copy = OpenSheetWindow("a.bst", false);
    ASSERT_NE(copy, nullptr);
    wchar_t title[64] = {};
    GetWindowTextW(copy, title, 64);
    EXPECT_STREQ(title, L"Untitled(a.bst)");
    EXPECT_EQ(SheetOf(copy)->hasPath, 0);
    EXPECT_EQ(SheetOf(copy)->rowCount, 7);
}

TEST_F(SheetWindowTest, AnUnreadableFileIsToldAndTheSheetOpensWithAllStocks)
{
    std::vector<uint8_t> damaged(static_cast<size_t>(kSheetFileBytes), 0);
    const int32_t rows = 99999;
    memcpy(damaged.data() + offsetof(StockSheet, rowCount), &rows, sizeof rows);
    WriteBytes("damaged.bst", damaged);
    HWND window = OpenSheetWindow("damaged.bst", false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(SheetOf(window)->rowCount, 7);
    EXPECT_EQ(SheetOf(window)->hasPath, 0);
}

// A row height kept in a file can exceed the window: the page is then 0,
// never negative.
TEST_F(SheetWindowTest, ScrollPagesAreNeverNegative)
{
    auto stored = std::make_unique<StockSheet>();
    InitSheetBlock(stored.get());
    stored->rowHeight = 1000;
    for (const char* code : {"1301", "7203"}) AppendSheetRow(stored.get(), Code(code), false);
    stored->placement.length = sizeof(WINDOWPLACEMENT);
    stored->placement.showCommand = SW_SHOWNORMAL;
    stored->placement.normalRight = 400;
    stored->placement.normalBottom = 400;
    WriteBytes("tall.bst", stored.get(), sizeof *stored);
    HWND window = OpenSheetWindow("tall.bst", false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SheetOf(window)->rowHeight, 1000);
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    GetScrollInfo(window, SB_VERT, &info);
    EXPECT_EQ(info.nPage, 0u);
    SendMessageW(window, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_GE(SheetTopRow(window), 0);
    UpdateWindow(window);
}

TEST_F(SheetWindowTest, TheCloseAsksForAChangedSheet)
{
    HWND window = OpenShown();
    SheetOf(window)->modified = 1;
    g_uiEventLog.nextAnswer = kAnswerCancel;
    EXPECT_EQ(CloseSheetWindow(window), 0);
    EXPECT_TRUE(IsWindow(window));
    g_uiEventLog.nextAnswer = kAnswerNo;
    EXPECT_EQ(CloseSheetWindow(window), 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(SheetWindowTest, TheExitStopsAtTheFirstCancel)
{
    OpenShown();
    OpenShown();
    OpenShown();
    HWND windows[8];
    ASSERT_EQ(ListSheetWindows(windows, 8), 3);
    // The first in line closes without a question; the second's is cancelled.
    SheetOf(windows[0])->modified = 0;
    SheetOf(windows[1])->modified = 1;
    SheetOf(windows[2])->modified = 1;
    g_uiEventLog.nextAnswer = kAnswerCancel;
    EXPECT_EQ(CloseEverySheetForExit(), 0);
    EXPECT_EQ(g_uiEventLog.messages, 1);
    EXPECT_EQ(ListSheetWindows(windows, 8), 2);
}

}  // namespace
