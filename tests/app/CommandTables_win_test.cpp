// Every menu and key table of the program's resources belongs to the
// command table of the window that shows it, and each of its items and keys
// has a row there: the main window's menus and pop-ups, a stock sheet's
// menu, a result sheet's menu and the result summary's pop-up, each with
// a sound table. A menu or key table nobody claims fails too.
#include "app/FrameCommands_win.h"
#include "app/StockSheetWindow_win.h"
#include "platform/CommandTable.h"
#include "simulator/SimSheetWindow_win.h"
#include "simulator/SummaryWindow_win.h"

#include "../../resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

using TableOf = const CommandRow* (*)(int* rowCount);

// Ties one resource to the function that hands out its command table. A null table marks a
// resource that is known but has no window; the window's name goes into failure texts only.
struct ResourceOwner {
    int resourceId;
    TableOf table;
    const char* window;
};

// Each menu appears once, because the test compares the number of rows with the number of menu
// resources: a row left behind after its menu is gone is caught by that count, a new menu without
// a row by the lookup.
const ResourceOwner kMenuOwners[] = {
    {IDM_MAIN_MENU, FrameCommandRows, "main window"},
    {IDM_CHART_POPUP, FrameCommandRows, "main window"},
    {IDM_GROUP_POPUP, FrameCommandRows, "main window"},
    {IDM_MOVE_POPUP, FrameCommandRows, "main window"},
    {IDM_STOCK_POPUP, FrameCommandRows, "main window"},
    {IDM_PATTERN_POPUP, FrameCommandRows, "main window"},
    {IDM_MEMO_POPUP, FrameCommandRows, "main window"},
    {IDM_TRENDLINE_POPUP, FrameCommandRows, "main window"},
    {IDM_STOCK_SHEET, SheetCommandRows, "stock sheet"},
    {IDM_SIM_SHEET, SimSheetCommandRows, "result sheet"},
    {IDM_SUMMARY_POPUP, SummaryCommandRows, "result summary"},
};

// IDA_SPARE is loaded with the others and used by nothing: no window owns it.
const ResourceOwner kKeyOwners[] = {
    {IDA_MAIN_WINDOW, FrameCommandRows, "main window"},
    {IDA_STOCK_SHEET, SheetCommandRows, "stock sheet"},
    {IDA_SIMULATOR, SimSheetCommandRows, "result sheet"},
    {IDA_SPARE, nullptr, "nothing"},
};

// The array's length is deduced from the argument, so both owner lists can be searched. The result
// points into the list itself; null means that nobody claims the resource.
template <size_t N> const ResourceOwner* OwnerOf(const ResourceOwner (&owners)[N], int resourceId)
{
    for (const ResourceOwner& owner : owners)
        if (owner.resourceId == resourceId) return &owner;
    return nullptr;
}

BOOL CALLBACK CollectResourceId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    // A resource named by a string carries a real pointer here, so only names that hold a number
    // are turned into an id.
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int>*>(found)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
    // FALSE would end the enumeration after the first resource.
    return TRUE;
}

std::vector<int> ResourceIdsOfType(LPCWSTR type)
{
    std::vector<int> ids;
    // A null module name means the running executable, so the menus and key tables have to be
    // linked into the test program.
    EnumResourceNamesW(GetModuleHandleW(nullptr), type, CollectResourceId, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

void CollectItemIds(HMENU menu, std::vector<int>* ids)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // An item that opens a submenu has no command of its own, so the items below it are
        // collected in its place.
        if (HMENU sub = GetSubMenu(menu, i)) {
            CollectItemIds(sub, ids);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        // Separators report id 0 and an item without a command reports -1; neither needs a row.
        if (id != 0 && id != static_cast<UINT>(-1)) ids->push_back(static_cast<int>(id));
    }
}

std::vector<int> KeyIds(int tableId)
{
    HACCEL keys = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(tableId));
    if (!keys) return {};
    // Called without a buffer, the function returns the number of keys, which sizes the vector for
    // the second call.
    std::vector<ACCEL> table(static_cast<size_t>(CopyAcceleratorTableW(keys, nullptr, 0)));
    CopyAcceleratorTableW(keys, table.data(), static_cast<int>(table.size()));
    std::vector<int> ids;
    for (const ACCEL& key : table) ids.push_back(key.cmd);
    return ids;
}

void ExpectRows(const ResourceOwner& owner, const std::vector<int>& ids, const char* what)
{
    int count = 0;
    const CommandRow* rows = owner.table(&count);
    EXPECT_TRUE(IsCommandTableSound(rows, count)) << "the " << owner.window << "'s table";
    // Without this check an empty menu, or a key table that failed to load, would pass, since the
    // loop below would have nothing to test.
    EXPECT_FALSE(ids.empty()) << what << " " << owner.resourceId;
    for (int id : ids)
        EXPECT_NE(FindCommandRow(rows, count, id), nullptr)
            << what << " " << owner.resourceId << ": id " << id << " has no row in the " << owner.window << "'s table";
}

TEST(CommandTablesTest, EveryItemOfEveryMenuHasARowInItsWindowsTable)
{
    const std::vector<int> menus = ResourceIdsOfType(RT_MENU);
    EXPECT_EQ(std::size(kMenuOwners), menus.size()) << "every menu resource, and only those, has an owner";
    for (int menuId : menus) {
        const ResourceOwner* owner = OwnerOf(kMenuOwners, menuId);
        if (!owner) {
            ADD_FAILURE() << "menu " << menuId << " belongs to no window's command table";
            continue;
        }
        HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
        ASSERT_NE(menu, nullptr) << menuId;
        std::vector<int> ids;
        CollectItemIds(menu, &ids);
        DestroyMenu(menu);
        ExpectRows(*owner, ids, "menu");
    }
}

TEST(CommandTablesTest, EveryKeyOfEveryKeyTableHasARowInItsWindowsTable)
{
    const std::vector<int> tables = ResourceIdsOfType(RT_ACCELERATOR);
    EXPECT_EQ(std::size(kKeyOwners), tables.size()) << "every key table, and only those, has an owner";
    for (int tableId : tables) {
        const ResourceOwner* owner = OwnerOf(kKeyOwners, tableId);
        if (!owner) {
            ADD_FAILURE() << "key table " << tableId << " belongs to no window's command table";
            continue;
        }
        // The spare table counts towards the total above, but with no command table there is
        // nothing to compare its keys with.
        if (owner->table) ExpectRows(*owner, KeyIds(tableId), "key table");
    }
}

}  // namespace
